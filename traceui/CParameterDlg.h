// The "Preferences" sheet: the width series, angle series, drawing properties and language pages.
// Type 1 shows the width series page alone, type 2 the angle series page alone, any other type all
// pages. Each page reads its data when first shown and writes it when the sheet closes with OK.
#pragma once

#include <QDialog>

#include <string>

class CLanPag;
class CWidthPage;
class QDialogButtonBox;
class QTabWidget;

class CParameterDlg : public QDialog {
    Q_OBJECT
public:
    CParameterDlg(const std::string& caption, QWidget* parent, int firstPage, int type);
    ~CParameterDlg() override;

    int DoModal();
    void accept() override;

    QTabWidget* Tabs() const { return tabs_; }
    QDialogButtonBox* Buttons() const { return buttons_; }
    CWidthPage* WidthPage() const { return widthPage_; }
    CLanPag* LanguagePage() const { return languagePage_; }

private:
    void AddPage(QWidget* page, const char* key, const char* fallback);

    QTabWidget* tabs_;
    QDialogButtonBox* buttons_;
    CLanPag* languagePage_;
    CWidthPage* widthPage_;
};
