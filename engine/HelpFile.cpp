/*
 * Builds the manual's path beside the program and the two messages shown when it is missing or
 * cannot be opened, each ending with that path.
 */
#include "engine/HelpFile.h"

#include "drawing/LanguageTable.h"

#include <QCoreApplication>

std::string HelpFilePath(const std::string& helpFileName)
{
    // With no QCoreApplication object yet, the folder falls back to ".".
    const std::string folder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath().toStdString() : std::string(".");
    return folder + "/" + helpFileName;
}

std::string HelpMissingMessage(const std::string& path)
{
    return GetLangString("HelpNotFound", "找不到帮助文件", true) + ": " + path;
}

std::string HelpNoViewerMessage(const std::string& path)
{
    return GetLangString("HelpNoViewer", "没有程序能打开帮助文件", true) + ": " + path;
}
