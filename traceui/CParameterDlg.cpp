/*
 * Builds a tabbed preferences sheet of up to four pages, picked by type, above OK and Cancel
 * buttons. The constructor creates every page but adds to the tab widget only those the type asks
 * for. Leaving the properties page, and pressing OK, both take that page's width through
 * ExchangeData; a rejected width keeps the sheet on that page. On OK, each page that is in the
 * sheet and was initialised runs its OnOK, in the order width, angle, properties, language.
 */
#include "traceui/CParameterDlg.h"

#include "traceui/CAnglePage.h"
#include "traceui/CLanPag.h"
#include "traceui/CPropPage.h"
#include "traceui/CWidthPage.h"
#include "traceui/TraceUiText.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Page titles are kept to the 127 characters the sheet's title buffers hold.
constexpr int kMaxTitle = 127;

} // namespace

// All four pages are created for every type, so the page accessors never return null. Pages that
// are not added to the tabs stay as plain hidden children of the dialog.
CParameterDlg::CParameterDlg(const std::string& caption, QWidget* parent, int firstPage, int type)
    : QDialog(parent),
      tabs_(new QTabWidget(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      languagePage_(new CLanPag(this)),
      widthPage_(new CWidthPage(this)),
      anglePage_(new CAnglePage(this)),
      propPage_(new CPropPage(this))
{
    setWindowTitle(QString::fromStdString(caption));
    // Hiding the pages first stops those never added to the tabs from showing on the dialog itself
    // when it opens. The tab widget shows the pages it holds as their tabs are chosen.
    for (QWidget* page : {static_cast<QWidget*>(languagePage_), static_cast<QWidget*>(widthPage_),
                          static_cast<QWidget*>(anglePage_), static_cast<QWidget*>(propPage_)})
        page->hide();
    // Type 2 gets the angle page alone and type 1 the width page alone; any other value gets all
    // four. So tab 0 is the width page for every type except 2.
    if (type == 2) {
        AddPage(anglePage_, "PreferDlgAngleCap", "Angle Series");
    } else if (type == 1) {
        AddPage(widthPage_, "PreferDlgWidthSeriesCap", "Width Series");
    } else {
        AddPage(widthPage_, "PreferDlgWidthSeriesCap", "Width Series");
        AddPage(anglePage_, "PreferDlgAngleCap", "Angle Series");
        AddPage(propPage_, "PreferDlgPropCap", "Drawing Properties");
        AddPage(languagePage_, "PreferDlgLanCap", "Language");
    }
    // An out-of-range firstPage leaves the first tab current. For example, 3 with type 1 (one tab)
    // is ignored.
    if (firstPage >= 0 && firstPage < tabs_->count())
        tabs_->setCurrentIndex(firstPage);
    // The starting page is recorded before the signal is connected, so setting the first page
    // never reaches OnPageChanged. The first real switch still knows which page is being left.
    currentPage_ = tabs_->currentIndex();
    connect(tabs_, &QTabWidget::currentChanged, this, &CParameterDlg::OnPageChanged);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons_);
    // accepted goes to this class's accept override, which checks the properties page before the
    // sheet closes. rejected closes it directly.
    connect(buttons_, &QDialogButtonBox::accepted, this, &CParameterDlg::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(720, 460);
}

CParameterDlg::~CParameterDlg() = default;

void CParameterDlg::AddPage(QWidget* page, const char* key, const char* fallback)
{
    // The title comes from UiText by key, with the English fallback, and is cut to kMaxTitle
    // characters.
    tabs_->addTab(page, UiText(key, fallback).left(kMaxTitle));
}

int CParameterDlg::DoModal()
{
    // Returns 1 when the sheet closed by OK and 2 for any other close.
    return exec() == QDialog::Accepted ? 1 : 2;
}

bool CParameterDlg::IsShown(QWidget* page) const
{
    // indexOf gives -1 for a page that was created but never added, for example the language page
    // with type 1.
    return tabs_->indexOf(page) >= 0;
}

void CParameterDlg::OnPageChanged(int index)
{
    // std::exchange stores the new index and hands back the page being left, in one step.
    const int left = std::exchange(currentPage_, index);
    // Only leaving an initialised properties page is checked. A page that was never shown has
    // nothing typed to take, and -1 (no previous tab) is skipped.
    if (left < 0 || tabs_->widget(left) != propPage_ || !propPage_->IsInitialised())
        return;
    // On a bad width the sheet goes back to the properties page. The blocker keeps this
    // setCurrentIndex from re-entering the handler, so currentPage_ is restored by hand.
    if (!propPage_->ExchangeData()) {
        const QSignalBlocker quiet(tabs_);
        tabs_->setCurrentIndex(left);
        currentPage_ = left;
    }
}

void CParameterDlg::accept()
{
    // A rejected width keeps the sheet open. ExchangeData has already shown the message and moved
    // the focus, and no page has run OnOK yet.
    if (IsShown(propPage_) && propPage_->IsInitialised() && !propPage_->ExchangeData())
        return;
    // A page the user never opened runs no OK step.
    if (IsShown(widthPage_) && widthPage_->IsInitialised())
        widthPage_->OnOK();
    if (IsShown(anglePage_) && anglePage_->IsInitialised())
        anglePage_->OnOK();
    if (IsShown(propPage_) && propPage_->IsInitialised())
        propPage_->OnOK();
    if (IsShown(languagePage_) && languagePage_->IsInitialised())
        languagePage_->OnOK();
    // Closes with Accepted only after every OK step has run, so DoModal returns 1.
    QDialog::accept();
}
