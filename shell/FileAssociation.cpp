#include "shell/FileAssociation.h"

#include "shell/ProgramIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

namespace {

constexpr const char* kDesktopFile = "kespcad.desktop";
constexpr const char* kPackagePrefix = "kespcad-";
constexpr const char* kDefaultsGroup = "[Default Applications]";

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string WithoutDot(std::string extension)
{
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    return extension;
}

QString PackageFolder(const FileAssociationPaths& paths)
{
    return ToQt(paths.dataHome) + "/mime/packages";
}

QString ApplicationsFolder(const FileAssociationPaths& paths)
{
    return ToQt(paths.dataHome) + "/applications";
}

QString PackagePath(const FileAssociationPaths& paths, const std::string& extension)
{
    return PackageFolder(paths) + "/" + kPackagePrefix + ToQt(extension) + ".xml";
}

QString XmlEscaped(const std::string& text)
{
    return ToQt(text).toHtmlEscaped();
}

// Keeps the first reason for the user; false, so that a failing step can return it.
bool Failed(std::string& problem, const QString& why)
{
    if (problem.empty())
        problem = why.toStdString();
    return false;
}

// Why the folder cannot be made: the nearest part of its path that exists is no folder (as a data
// folder that names a file), or it cannot be written.
QString WhyNoFolder(const QString& folder)
{
    QFileInfo part(folder);
    while (!part.exists() && part.absoluteFilePath() != part.absolutePath())
        part = QFileInfo(part.absolutePath());
    if (part.exists() && !part.isDir())
        return part.absoluteFilePath() + " is not a folder";
    return "the folder " + folder + " cannot be made";
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, std::string& problem)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return Failed(problem, WhyNoFolder(folder));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Failed(problem, path + " cannot be written (" + file.errorString() + ")");
    return true;
}

bool RemoveFile(const QString& path, std::string& problem)
{
    QFile file(path);
    if (!file.remove())
        return Failed(problem, path + " cannot be removed (" + file.errorString() + ")");
    return true;
}

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The MIME type that our package for the extension declares; empty when there is no package.
QString OurMimeType(const QString& packagePath)
{
    for (const QString& line : ReadLines(packagePath)) {
        const int start = line.indexOf("<mime-type type=\"");
        if (start < 0)
            continue;
        const int from = start + static_cast<int>(qstrlen("<mime-type type=\""));
        return line.mid(from, line.indexOf('"', from) - from);
    }
    return {};
}

QStringList OurMimeTypes(const FileAssociationPaths& paths)
{
    QStringList types;
    const QDir folder(PackageFolder(paths));
    for (const QString& name : folder.entryList({QString(kPackagePrefix) + "*.xml"}, QDir::Files, QDir::Name)) {
        const QString type = OurMimeType(folder.filePath(name));
        if (!type.isEmpty())
            types << type;
    }
    return types;
}

// The icon theme's file of one size: $XDG_DATA_HOME/icons/hicolor/<n>x<n>/apps/kespcad.png.
QString IconFilePath(const FileAssociationPaths& paths, int size)
{
    return QString("%1/icons/hicolor/%2x%2/apps/%3.png").arg(ToQt(paths.dataHome)).arg(size).arg(ProgramIcon::kIconName);
}

// The program icon in every size, where the desktop finds the entry's icon by name.
bool WriteIconFiles(const FileAssociationPaths& paths, std::string& problem)
{
    for (const int size : ProgramIcon::kSizes) {
        QFile picture(ProgramIcon::ResourcePath(size));
        if (!picture.open(QIODevice::ReadOnly))
            return Failed(problem, "the program's icon cannot be read");
        if (!WriteFileAtomically(IconFilePath(paths, size), picture.readAll(), problem))
            return false;
    }
    return true;
}

void RemoveIconFiles(const FileAssociationPaths& paths)
{
    for (const int size : ProgramIcon::kSizes)
        QFile::remove(IconFilePath(paths, size));
}

// The desktop entry lists every type of our packages; it goes with the last one.
bool WriteDesktopEntry(const FileAssociationPaths& paths, const std::string& programPath, std::string& problem)
{
    const QString path = ApplicationsFolder(paths) + "/" + kDesktopFile;
    const QStringList types = OurMimeTypes(paths);
    if (types.isEmpty()) {
        QFile::remove(path);
        RemoveIconFiles(paths);
        return true;
    }
    std::string exec = programPath;
    if (exec.empty()) {
        // Keep the program of the entry as it stands.
        for (const QString& line : ReadLines(path)) {
            if (line.startsWith("Exec="))
                exec = line.mid(5).toStdString();
        }
        if (exec.empty())
            exec = DesktopExecLine("kespcad");
    } else {
        exec = DesktopExecLine(programPath);
    }
    const QString text = QString("[Desktop Entry]\nType=Application\nName=Velmora Tablescan CAD\n"
                                 "Exec=%1\nIcon=%3\nTerminal=false\nNoDisplay=false\nCategories=Graphics;Engineering;\n"
                                 "MimeType=%2;\n")
                             .arg(ToQt(exec), types.join(';'), ProgramIcon::kIconName);
    return WriteIconFiles(paths, problem) && WriteFileAtomically(path, text.toUtf8(), problem);
}

// True when the lines of a mimeapps.list hold no entry and no comment: group headers and blank
// lines at most.
bool HoldsNoSetting(const QStringList& lines)
{
    for (const QString& line : lines) {
        const QString text = line.trimmed();
        if (!text.isEmpty() && !text.startsWith('['))
            return false;
    }
    return true;
}

// Sets (or, with an empty handler, removes when it is ours) the default handler of the type. A file
// left with no setting of anyone's goes.
bool SetDefaultHandler(const FileAssociationPaths& paths, const QString& mimeType, bool ours, std::string& problem)
{
    const QString path = ApplicationsFolder(paths) + "/mimeapps.list";
    QStringList lines = ReadLines(path);
    const QString ourLine = mimeType + "=" + kDesktopFile;
    int group = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == kDefaultsGroup) {
            group = i;
            break;
        }
    }
    if (group < 0) {
        if (!ours)
            return true;
        if (!lines.isEmpty())
            lines << QString();
        lines << kDefaultsGroup;
        group = static_cast<int>(lines.size()) - 1;
    }
    int end = group + 1;
    while (end < lines.size() && !lines[end].trimmed().startsWith('['))
        ++end;
    for (int i = end - 1; i > group; --i) {
        const QString entry = lines[i].trimmed();
        if (!entry.startsWith(mimeType + "="))
            continue;
        const QStringList handlers = entry.mid(mimeType.size() + 1).split(';', Qt::SkipEmptyParts);
        // Another program's default stays when we only remove ours.
        if (!ours && !(handlers.size() == 1 && handlers.front() == kDesktopFile))
            continue;
        lines.removeAt(i);
        --end;
    }
    if (ours)
        lines.insert(end, ourLine);
    else if (HoldsNoSetting(lines))
        return RemoveFile(path, problem);
    return WriteFileAtomically(path, (lines.join('\n') + '\n').toUtf8(), problem);
}

void UpdateMimeDatabase(const FileAssociationPaths& paths)
{
    const QString tool = QStandardPaths::findExecutable("update-mime-database");
    if (!tool.isEmpty())
        QProcess::execute(tool, {ToQt(paths.dataHome) + "/mime"});
}

}  // namespace

FileAssociationPaths FileAssociationPaths::FromEnvironment()
{
    FileAssociationPaths paths;
    // The base directory rules call a relative XDG_DATA_HOME invalid: it would put our files under
    // whatever folder the program was started in.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    paths.dataHome =
        dataHome.startsWith('/') ? dataHome.toStdString() : (QDir::homePath() + "/.local/share").toStdString();
    return paths;
}

std::string MimeTypeOfProgId(const std::string& progId)
{
    std::string type = "application/x-";
    for (const char c : progId) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        type += plain ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : '-';
    }
    return type;
}

std::string DesktopExecLine(const std::string& programPath)
{
    // Inside double quotes `"`, "`", "$" and "\" are escaped with a backslash; a literal "%" is "%%".
    std::string quoted = "\"";
    for (const char c : programPath) {
        // The desktop file's string escaping doubles each backslash of the Exec quoting again.
        if (c == '\\') {
            quoted += "\\\\\\\\";
            continue;
        }
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\" %f";
}

std::string DesktopExecProblem(const std::string& programPath)
{
    for (const unsigned char c : programPath) {
        // A value of a desktop entry holds no control characters: a line break would end the Exec
        // line and start a line of the path's own making.
        if (c < 0x20 || c == 0x7f)
            return "its path holds a line break or another control character";
        // GLib looks the program up before it turns "%%" back into "%", finds none and ignores the
        // whole entry.
        if (c == '%')
            return "the desktop cannot start a program whose path holds a '%'";
    }
    return {};
}

bool RegisterFileAssociation(std::string extension, std::string progId, std::string description,
                             std::string contentType, std::string programPath, int16_t iconIndex,
                             const FileAssociationPaths& paths, std::string* problem)
{
    (void)iconIndex;
    std::string unused;
    std::string& why = problem ? *problem : unused;
    why.clear();
    extension = WithoutDot(extension);
    if (extension.empty() || paths.dataHome.empty())
        return Failed(why, "no extension or no data folder was given");
    if (const std::string refusal = DesktopExecProblem(programPath); !refusal.empty())
        return Failed(why, ToQt(refusal));
    const std::string mimeType = contentType.empty() ? MimeTypeOfProgId(progId) : contentType;
    const QString package =
        QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                "  <mime-type type=\"%1\">\n"
                "    <comment>%2</comment>\n"
                "    <glob pattern=\"*.%3\"/>\n"
                "  </mime-type>\n"
                "</mime-info>\n")
            .arg(XmlEscaped(mimeType), XmlEscaped(description), XmlEscaped(extension));
    if (!WriteFileAtomically(PackagePath(paths, extension), package.toUtf8(), why))
        return false;
    if (!WriteDesktopEntry(paths, programPath, why) || !SetDefaultHandler(paths, ToQt(mimeType), true, why))
        return false;
    UpdateMimeDatabase(paths);
    return true;
}

bool UnregisterFileAssociation(std::string extension, const FileAssociationPaths& paths, std::string* problem)
{
    std::string unused;
    std::string& why = problem ? *problem : unused;
    why.clear();
    extension = WithoutDot(extension);
    if (extension.empty() || paths.dataHome.empty())
        return false;
    const QString packagePath = PackagePath(paths, extension);
    const QString mimeType = OurMimeType(packagePath);
    if (mimeType.isEmpty())
        return false;
    if (!RemoveFile(packagePath, why))
        return false;
    const bool done = SetDefaultHandler(paths, mimeType, false, why) && WriteDesktopEntry(paths, {}, why);
    UpdateMimeDatabase(paths);
    return done;
}
