#include "traceui/CParameterDlg.h"

#include "traceui/CLanPag.h"
#include "traceui/CWidthPage.h"
#include "traceui/TraceUiText.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Page titles are kept to the 127 characters the sheet's title buffers hold.
constexpr int kMaxTitle = 127;

} // namespace

CParameterDlg::CParameterDlg(const std::string& caption, QWidget* parent, int firstPage, int type)
    : QDialog(parent),
      tabs_(new QTabWidget(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      languagePage_(new CLanPag(this)),
      widthPage_(new CWidthPage(this))
{
    setWindowTitle(QString::fromStdString(caption));
    languagePage_->hide();
    widthPage_->hide();
    // The angle series and drawing properties pages are not built yet; type 2 shows an empty sheet.
    if (type == 1) {
        AddPage(widthPage_, "PreferDlgWidthSeriesCap", "Width Series");
    } else if (type != 2) {
        AddPage(widthPage_, "PreferDlgWidthSeriesCap", "Width Series");
        AddPage(languagePage_, "PreferDlgLanCap", "Language");
    }
    if (firstPage >= 0 && firstPage < tabs_->count())
        tabs_->setCurrentIndex(firstPage);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &CParameterDlg::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(520, 420);
}

CParameterDlg::~CParameterDlg() = default;

void CParameterDlg::AddPage(QWidget* page, const char* key, const char* fallback)
{
    tabs_->addTab(page, UiText(key, fallback).left(kMaxTitle));
}

int CParameterDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CParameterDlg::accept()
{
    // A page the user never opened runs no OK step.
    if (tabs_->indexOf(widthPage_) >= 0 && widthPage_->IsInitialised())
        widthPage_->OnOK();
    if (tabs_->indexOf(languagePage_) >= 0 && languagePage_->IsInitialised())
        languagePage_->OnOK();
    QDialog::accept();
}
