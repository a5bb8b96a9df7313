// The about dialog: the program's picture with its version, a web-site link and a mail link over it,
// and a credit line. A click on a link opens the web site in the browser or a new mail in the mail
// program; a failure to open is not reported. Modal on the GUI thread, opened by the "about" command.
#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class CLabel;
class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kVersionId = 2089;
    static constexpr int kWebLinkId = 2087;
    static constexpr int kMailLinkId = 2088;
    static constexpr int kCreditId = 2086;
    // RGB(49, 77, 225).
    static constexpr uint32_t kLinkColor = 0xE14D31;

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // 1 (OK).
    int DoModal();
    CLabel* Label(int id) const;

    // The web site and the mail address of the build.
    static QString WebSite();
    static QString MailAddress();
    // How a link is opened (the desktop's handler); tests put their own in.
    static std::function<bool(const QUrl&)>& LinkOpener();

    void OnWebLink();
    void OnMailLink();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    QLabel* picture_;
    CLabel* version_;
    CLabel* webLink_;
    CLabel* mailLink_;
    QLabel* credit_;
    QPushButton* ok_;
    bool initialised_ = false;
};
