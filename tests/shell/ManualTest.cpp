// The user manual that help and F1 open: beside the program, with every picture it shows, and saying
// what the program's own windows offer.
#include "ProgramSources.h"

#include "drawing/LanguageTable.h"
#include "engine/CommandCatalog.h"
#include "engine/CommandEngine.h"
#include "engine/CommandEntry.h"
#include "engine/HelpFile.h"
#include "shell/COSnapDlg.h"
#include "shell/MenuBarBuilder.h"
#include "shell/ProgramSetup.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

QString ReadManual()
{
    QFile manual(QString(KESP_PROGRAM_DIR) + "/help/kespcad.html");
    return manual.open(QIODevice::ReadOnly) ? QString::fromUtf8(manual.readAll()) : QString();
}

// Lower case, without spaces, mnemonics and mark-up line breaks: "End point" and "end\npoint" alike.
QString Folded(QString text)
{
    return text.remove('&').remove(QRegularExpression("\\s+")).toLower();
}

// The part of the manual under the heading with this id, up to the next heading of its level.
QString Section(const QString& html, const QString& id)
{
    const qsizetype start = html.indexOf("<h2 id=\"" + id + "\">");
    if (start < 0)
        return {};
    const qsizetype end = html.indexOf("<h2", start + 1);
    return html.mid(start, end < 0 ? -1 : end - start);
}

// A cell as the reader sees it: without mark-up, entities decoded, white space as single blanks.
QString PlainText(QString cell)
{
    cell.remove(QRegularExpression("<[^>]*>"));
    cell.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
    return cell.simplified();
}

// The cells of each row of the tables of a section (header rows left out), as mark-up.
std::vector<QStringList> TableRows(const QString& section)
{
    std::vector<QStringList> rows;
    const QRegularExpression row("<tr>(.*?)</tr>", QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression cell("<td>(.*?)</td>", QRegularExpression::DotMatchesEverythingOption);
    for (auto r = row.globalMatch(section); r.hasNext();) {
        QStringList cells;
        for (auto c = cell.globalMatch(r.next().captured(1)); c.hasNext();)
            cells << c.next().captured(1);
        if (!cells.isEmpty())
            rows.push_back(cells);
    }
    return rows;
}

// Every text the program can show: the English package and the literals of its code, escapes
// turned into what they stand for and white space into single blanks.
std::vector<std::string> ProgramTexts()
{
    std::vector<std::string> texts;
    for (int bucket = 0; bucket < LanguageTable::kBucketCount; ++bucket) {
        for (const LanguageEntry* entry = GetLanguageTable().Bucket(bucket).First(); entry; entry = entry->next)
            texts.push_back(QString::fromStdString(entry->value).simplified().toStdString());
    }
    for (const SourceFile& file : ReadSources()) {
        for (const Literal& literal : file.literals) {
            QString text = QString::fromStdString(literal.text);
            text.replace("\\n", " ").replace("\\t", " ").replace("\\\"", "\"").replace("\\\\", "\\");
            // Blanks at either end join the literal to the next piece of a message: they stay.
            texts.push_back(text.replace(QRegularExpression("\\s+"), " ").toStdString());
        }
    }
    return texts;
}

// Whether the program can show this piece of a message: it lies within one of its texts, or runs from
// within one text across whole texts into the start of another, as the code joins them ("Save error"
// and "!" and " The disk is full: ...").
bool IsProgramText(const std::string& piece, const std::vector<std::string>& texts)
{
    const std::set<std::string> whole(texts.begin(), texts.end());
    for (const std::string& text : texts) {
        if (text.find(piece) != std::string::npos)
            return true;
    }
    // reached[i]: the piece up to i is the end of a text followed by whole texts.
    std::vector<bool> reached(piece.size() + 1, false);
    for (size_t i = 1; i < piece.size(); ++i) {
        const std::string start = piece.substr(0, i);
        for (const std::string& text : texts) {
            if (text.size() >= start.size() && text.compare(text.size() - start.size(), start.size(), start) == 0) {
                reached[i] = true;
                break;
            }
        }
    }
    for (size_t i = 1; i < piece.size(); ++i) {
        if (!reached[i])
            continue;
        for (size_t j = i + 1; j < piece.size(); ++j) {
            if (!reached[j] && whole.count(piece.substr(i, j - i)))
                reached[j] = true;
        }
        const std::string rest = piece.substr(i);
        for (const std::string& text : texts) {
            if (text.size() >= rest.size() && text.compare(0, rest.size(), rest) == 0)
                return true;
        }
    }
    return false;
}

// A message of the Messages table as a pattern: "..." stands for any text.
QRegularExpression MessagePattern(const QString& message)
{
    QStringList pieces;
    for (const QString& piece : message.split("..."))
        pieces << QRegularExpression::escape(piece.trimmed());
    return QRegularExpression("^\\s*" + pieces.join("\\s*.*?\\s*") + "\\s*$",
                              QRegularExpression::DotMatchesEverythingOption);
}

// The commands the program runs: every folder's commands as the program registers them.
class ProgramCommands {
public:
    ProgramCommands()
    {
        CommandCatalog catalog;
        for (CommandRegistration registration : ProgramFrameOptions({}).commandSets)
            registration(catalog);
        engine_.RegisterCommands(catalog);
    }
    // A command name, or an alias of the command line that stands for one.
    bool Runs(const std::string& typed)
    {
        std::string name = typed;
        if (const char* macro = engine_.Input().Aliases().Find(typed))
            name = QString(macro).remove("^C").trimmed().toStdString();
        return FindCommand(engine_.GetCommandThread().Registry(), name) != nullptr;
    }

private:
    CommandEngine engine_;
};

}  // namespace

TEST(Manual, ShipsBesideTheProgramWithEveryPictureItShows)
{
    const QString folder = QString(KESP_PROGRAM_DIR) + "/help";
    QFile manual(folder + "/kespcad.html");
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(manual.readAll());
    for (const char* part : {"id=\"road\"", "dxfout", "Set parameter", "Object Snap setting", "insertimage"})
        EXPECT_TRUE(html.contains(part)) << part;
    int pictures = 0;
    const QRegularExpression source("<img src=\"([^\"]+)\"");
    for (auto match = source.globalMatch(html); match.hasNext();) {
        const QString path = folder + "/" + match.next().captured(1);
        const QImage picture(path);
        EXPECT_FALSE(picture.isNull()) << path.toStdString();
        EXPECT_GT(picture.width(), 100) << path.toStdString();
        ++pictures;
    }
    EXPECT_GE(pictures, 15);
}

TEST(Manual, NamesEverySnapTheObjectSnapDialogOffersAndNoOther)
{
    CommandEngine engine;
    ASSERT_TRUE(LoadMenuFile(engine));  // the English texts the dialog shows
    const QString html = ReadManual();
    const QRegularExpression sentence("chooses the points it finds: ([^.]+)\\.");
    const QRegularExpressionMatch match = sentence.match(html);
    ASSERT_TRUE(match.hasMatch());
    const QStringList named = match.captured(1).split(QRegularExpression(",\\s*|\\s+and\\s+"), Qt::SkipEmptyParts);

    COSnapDlg dialog;
    dialog.show();
    QStringList offered;
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box != dialog.Check(COSnapDlg::kSwitchId))
            offered << Folded(box->text());
    }
    ASSERT_EQ(offered.size(), 9);
    QStringList foldedNamed;
    for (const QString& name : named)
        foldedNamed << Folded(name);
    offered.sort();
    foldedNamed.sort();
    EXPECT_EQ(foldedNamed, offered);
}

// Each message of the Messages table is one the program shows: every piece between its "..." is a
// text of the English package or of the code, or texts the code joins. The messages of help when
// it cannot show the manual are in the table.
TEST(Manual, TheMessagesTableHoldsTheProgramsMessages)
{
    CommandEngine engine;
    ASSERT_TRUE(LoadMenuFile(engine));
    const std::vector<std::string> texts = ProgramTexts();
    const std::vector<QStringList> rows = TableRows(Section(ReadManual(), "messages"));
    ASSERT_FALSE(rows.empty());
    std::vector<QRegularExpression> patterns;
    for (const QStringList& row : rows) {
        const QString message = PlainText(row[0]);
        for (const QString& piece : message.split("...", Qt::SkipEmptyParts)) {
            if (!piece.trimmed().isEmpty()) {
                EXPECT_TRUE(IsProgramText(piece.trimmed().toStdString(), texts))
                    << "\"" << piece.trimmed().toStdString() << "\" of \"" << message.toStdString() << "\"";
            }
        }
        patterns.push_back(MessagePattern(message));
    }
    const std::string manual = HelpFilePath("help/kespcad.html");
    for (const std::string& shown : {HelpMissingMessage(manual), HelpNoViewerMessage(manual)}) {
        const QString said = QString::fromStdString(shown).simplified();
        bool listed = false;
        for (const QRegularExpression& pattern : patterns)
            listed = listed || pattern.match(said).hasMatch();
        EXPECT_TRUE(listed) << shown;
    }
}

// Every command the manual's tables name (in the first column) runs when typed.
TEST(Manual, EveryCommandTheTablesNameIsOneTheProgramRuns)
{
    ProgramCommands commands;
    const QString html = ReadManual();
    int named = 0;
    for (const char* id : {"files", "image", "processing", "draw", "modify", "dim", "view"}) {
        const std::vector<QStringList> rows = TableRows(Section(html, id));
        EXPECT_FALSE(rows.empty()) << id;
        const QRegularExpression code("<code>([^<]+)</code>");
        for (const QStringList& row : rows) {
            for (auto match = code.globalMatch(row[0]); match.hasNext();) {
                const std::string name = PlainText(match.next().captured(1)).toStdString();
                EXPECT_TRUE(commands.Runs(name)) << name << " (" << id << ")";
                ++named;
            }
        }
    }
    EXPECT_GT(named, 0);
}
