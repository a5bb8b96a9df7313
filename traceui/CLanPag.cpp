/*
 * Lists the .lan files of a folder (the application's folder when none is given), shows each by
 * its first line and preselects the file whose name is recorded in the settings. files_ holds the
 * full paths in list order, so a list row indexes files_. OnOK writes the chosen file's name back
 * only when the selection differs from the preselected row.
 */
#include "traceui/CLanPag.h"

#include "platform/SettingsStore.h"
#include "trace/TraceRegistry.h"
#include "traceui/TraceUiText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <fstream>
#include <optional>

namespace {

const char* const kLanguageValue = "LanguageFileName";

std::string LanguageKey()
{
    return TraceAppKeyPath("Language");
}

// Keeps what follows the last / or \: "lang\French.lan" gives "French.lan".
std::string FileNameWithExt(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

CLanPag::CLanPag(QWidget* parent, std::string folder)
    : QWidget(parent),
      folder_(std::move(folder)),
      listLabel_(new QLabel(this)),
      list_(new QListWidget(this)),
      currentLabel_(new QLabel(this)),
      current_(new QLabel(this))
{
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listLabel_);
    layout->addWidget(list_, 1);
    layout->addWidget(currentLabel_);
    layout->addWidget(current_);
    // The current-language label follows the list row; row -1, as after clear, leaves the label
    // unchanged.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            current_->setText(list_->item(row)->text());
    });
}

CLanPag::~CLanPag() = default;

void CLanPag::showEvent(QShowEvent* event)
{
    Initialise();
    QWidget::showEvent(event);
}

std::string CLanPag::ReadFirstLine(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::string line;
    char c = 0;
    // Binary mode keeps the line-end bytes as stored. Leading CR, LF and NUL bytes are skipped,
    // then bytes are taken up to the next such byte or the end: "\r\nEnglish\r\n" gives "English".
    // A file that cannot be opened, or one holding only those bytes, gives an empty string.
    while (in.get(c) && (c == '\r' || c == '\n' || c == '\0')) {
    }
    if (!in)
        return std::string();
    do {
        if (c == '\r' || c == '\n' || c == '\0')
            break;
        line.push_back(c);
    } while (in.get(c));
    return line;
}

void CLanPag::Initialise()
{
    if (initialised_)
        return;
    initialised_ = true;
    SettingsStore& store = TraceRegistryStore();
    // Without the key the recorded name is English.lan, and with the key but no value or an empty
    // one it is english.lan. Only the file-name part is kept, and the match below ignores case.
    std::string recorded = "English.lan";
    if (store.KeyExists(LanguageKey())) {
        const std::optional<std::string> value = ReadTraceString(LanguageKey(), kLanguageValue);
        recorded = FileNameWithExt(value && !value->empty() ? *value : std::string("english.lan"));
    }

    list_->clear();
    files_.clear();
    const QString folder = folder_.empty() ? QCoreApplication::applicationDirPath() : QString::fromStdString(folder_);
    const QFileInfoList found = QDir(folder).entryInfoList({QStringLiteral("*.lan")}, QDir::Files, QDir::Name);
    current_->clear();
    for (const QFileInfo& file : found) {
        const std::string path = file.absoluteFilePath().toStdString();
        const std::string display = ReadFirstLine(path);
        // Files with no readable first line are left out of both the list and files_, which keeps
        // the two aligned.
        if (display.empty())
            continue;
        files_.push_back(path);
        list_->addItem(QString::fromStdString(display));
        if (file.fileName().compare(QString::fromStdString(recorded), Qt::CaseInsensitive) == 0) {
            initialSelection_ = list_->count() - 1;
            list_->setCurrentRow(initialSelection_);
            current_->setText(QString::fromStdString(display));
        }
    }
    setWindowTitle(UiText("SetLanDlgCaption", "Set Language"));
    listLabel_->setText(UiText("SetLanLanList", "Language List"));
    currentLabel_->setText(UiText("SetLanCurLan", "Current Language"));
}

void CLanPag::OnOK()
{
    const int selected = list_->currentRow();
    // Nothing is written for an unchanged selection or a row outside files_. Only the file name is
    // stored, not its folder.
    if (selected == initialSelection_ || selected < 0 || selected >= static_cast<int>(files_.size()))
        return;
    WriteTraceString(LanguageKey(), kLanguageValue, FileNameWithExt(files_[static_cast<size_t>(selected)]));
}
