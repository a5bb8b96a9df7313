// The user manual that help and F1 open: beside the program, with every picture it shows, and saying
// what the program's own windows offer.
#include "engine/CommandEngine.h"
#include "shell/COSnapDlg.h"
#include "shell/MenuBarBuilder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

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
