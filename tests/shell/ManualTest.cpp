// The user manual that help and F1 open: beside the program, with every picture it shows.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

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
