/*
 * Reads the profile once, in the constructor, and keeps its whole text. The destructor writes it
 * back only when Open changed it, which happens just for a missing or blank file. A file that
 * cannot be opened or parsed leaves document_ empty and error_ set, so Save refuses to write.
 */
#include "scanplugin/ProfileXml.h"

#include "platform/SafeFileWriter.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

const char* const kEmptyProfile = "<?xml version=\"1.0\"?>\n<profile/>\n";

}  // namespace

ProfileXml::ProfileXml(std::string path) : path_(std::move(path))
{
    Open();
}

ProfileXml::~ProfileXml()
{
    if (changed_)
        Save();
}

void ProfileXml::Open()
{
    if (path_.empty())
        return;
    QFile file(QString::fromStdString(path_));
    if (!file.exists()) {
        document_ = kEmptyProfile;
        changed_ = true;
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = "The profile " + path_ + " cannot be read: " + file.errorString().toStdString() + ".";
        return;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty()) {
        document_ = kEmptyProfile;  // an empty profile gets its document element
        changed_ = true;
        return;
    }
    QXmlStreamReader reader(bytes);
    bool hasRoot = false;
    // The whole file is read through, so a syntax error near its end still counts; any start
    // element counts as the root.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            hasRoot = true;
    }
    if (reader.hasError() || !hasRoot) {
        error_ = "The profile " + path_ + " is not a readable XML document (" + reader.errorString().toStdString() +
                 "); it is left as it is.";
        return;
    }
    document_ = bytes.toStdString();
}

bool ProfileXml::Save()
{
    if (path_.empty() || document_.empty())
        return false;
    SafeFileWriter writer;
    if (!writer.Open(path_) || !writer.Write(document_.data(), document_.size()) || !writer.Commit())
        return false;
    // changed_ is cleared only by a successful write, so the destructor tries again after a failed
    // Save.
    changed_ = false;
    return true;
}
