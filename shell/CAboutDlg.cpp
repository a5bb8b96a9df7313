/*
 * Builds the about dialog: a drawn picture with the version and two link labels laid over it as
 * child widgets, then a separator line and a bottom row with the credit and an OK button. The
 * labels' fonts, colours, cursors and link texts are set once in OnInitDialog, which both DoModal
 * and the first show reach. An event filter turns a left press on either link label into OnWebLink
 * or OnMailLink, which pass a URL to the replaceable LinkOpener.
 */
#include "shell/CAboutDlg.h"

#include "controls/CLabel.h"
#include "controls/DialogControls.h"
#include "shell/AppLocale.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// The addresses are settings of the build: -DKESP_WEB_SITE="..." and -DKESP_MAIL_ADDRESS="...".
#ifndef KESP_WEB_SITE
#define KESP_WEB_SITE "https://www.velmora.example"
#endif
#ifndef KESP_MAIL_ADDRESS
#define KESP_MAIL_ADDRESS "support@velmora.example"
#endif

namespace {

constexpr int kPictureWidth = 400;
constexpr int kPictureHeight = 190;

// The program's picture: a drawing sheet with a traced outline, in the program's blue.
QPixmap ProgramPicture()
{
    QPixmap picture(kPictureWidth, kPictureHeight);
    QPainter dc(&picture);
    // The gradient fills every pixel, so the picture is opaque before the grid, the outline
    // drawing and the title are painted over it.
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0, QColor(236, 241, 252));
    sky.setColorAt(1, QColor(190, 205, 240));
    dc.fillRect(picture.rect(), sky);
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setPen(QPen(QColor(200, 210, 235), 1));
    // Grid lines every 20 pixels, across the whole picture in both directions.
    for (int x = 0; x < kPictureWidth; x += 20)
        dc.drawLine(x, 0, x, kPictureHeight);
    for (int y = 0; y < kPictureHeight; y += 20)
        dc.drawLine(0, y, kPictureWidth, y);
    dc.setPen(QPen(QColor(49, 77, 225), 3));
    dc.drawEllipse(QPoint(335, 95), 45, 45);
    dc.drawRect(303, 63, 64, 64);
    dc.drawLine(290, 150, 390, 40);
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(22);
    title.setBold(true);
    dc.setFont(title);
    dc.setPen(QColor(30, 40, 90));
    dc.drawText(QRect(16, 14, 280, 60), Qt::AlignLeft | Qt::TextWordWrap, QStringLiteral("Velmora Tablescan CAD"));
    return picture;
}

}  // namespace

// version_, webLink_ and mailLink_ are children of picture_, so they sit over the picture at fixed
// coordinates rather than in the layout.
CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent),
      picture_(new QLabel(this)),
      version_(new CLabel(picture_)),
      webLink_(new CLabel(picture_)),
      mailLink_(new CLabel(picture_)),
      credit_(new QLabel(this)),
      ok_(new QPushButton(QStringLiteral("Ok"), this))
{
    setWindowTitle(QStringLiteral("About Velmora Tablescan CAD"));
    picture_->setPixmap(ProgramPicture());
    picture_->setFixedSize(kPictureWidth, kPictureHeight);
    // Every widget gets a dialog id so that Label and other GetDlgItem lookups find it; the OK
    // button takes id 1.
    SetDlgCtrlID(picture_, 2181);
    SetDlgCtrlID(version_, kVersionId);
    SetDlgCtrlID(webLink_, kWebLinkId);
    SetDlgCtrlID(mailLink_, kMailLinkId);
    SetDlgCtrlID(credit_, kCreditId);
    SetDlgCtrlID(ok_, 1);
    // The label texts are given through setWindowTitle, the same way OnInitDialog later sets the
    // link texts.
    version_->setWindowTitle(QStringLiteral("Version 1.11"));
    version_->setGeometry(16, 80, 220, 26);
    webLink_->setGeometry(16, 130, 260, 20);
    mailLink_->setGeometry(16, 154, 260, 20);
    credit_->setText(QStringLiteral("KESP CAD, from the camera to the drawing"));
    credit_->setEnabled(false);
    ok_->setDefault(true);
    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(credit_);
    bottom->addStretch();
    bottom->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    // No margins around the picture, so it reaches the dialog's edges; only the bottom row gets 8
    // pixels of padding at its sides and bottom.
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(picture_);
    layout->addWidget(line);
    auto* padded = new QHBoxLayout;
    padded->setContentsMargins(8, 0, 8, 0);
    padded->addLayout(bottom);
    layout->addLayout(padded);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // Presses on the two link labels pass through this dialog's eventFilter before the labels see
    // them.
    webLink_->installEventFilter(this);
    mailLink_->installEventFilter(this);
}

CAboutDlg::~CAboutDlg() = default;

QString CAboutDlg::WebSite() { return QStringLiteral(KESP_WEB_SITE); }
QString CAboutDlg::MailAddress() { return QStringLiteral(KESP_MAIL_ADDRESS); }

std::function<bool(const QUrl&)>& CAboutDlg::LinkOpener()
{
    // The default passes the URL to the desktop's handler. The static is returned by reference, so
    // a replacement stays in force until it is set back.
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

CLabel* CAboutDlg::Label(int id) const { return qobject_cast<CLabel*>(GetDlgItem(this, id)); }

int CAboutDlg::DoModal()
{
    // Styling runs before exec so the first show already has it; the showEvent call that follows
    // then returns at once.
    OnInitDialog();
    exec();
    // The result of exec is not looked at.
    return 1;
}

void CAboutDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CAboutDlg::OnInitDialog()
{
    // The flag makes the styling run once, whichever of DoModal or showEvent comes first.
    if (initialised_)
        return;
    initialised_ = true;
    const COLORREF link = kLinkColor;
    version_->SetFontHeight(18);
    version_->SetBold(1);
    version_->SetTextColor(link);
    version_->SetTransparent(1);
    for (CLabel* label : {webLink_, mailLink_}) {
        label->SetFontHeight(16);
        label->SetBold(0);
        label->SetTextColor(link);
        label->SetTransparent(1);
        label->underline = 1;
        label->SetCursor(GetAppLocale().Cursor(AppLocale::kLinkCursor));
    }
    webLink_->setWindowTitle(WebSite());
    mailLink_->setWindowTitle(MailAddress());
}

void CAboutDlg::OnWebLink() { LinkOpener()(QUrl(WebSite())); }

// The mailto: prefix makes the desktop start a new mail to the address rather than open a page.
void CAboutDlg::OnMailLink() { LinkOpener()(QUrl(QStringLiteral("mailto:") + MailAddress())); }

bool CAboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left press on a link is consumed, and returning true keeps it from the label. Every
    // other event goes on to QDialog.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == webLink_) {
            OnWebLink();
            return true;
        }
        if (watched == mailLink_) {
            OnMailLink();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
