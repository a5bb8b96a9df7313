// The "Preferences" sheet: the width series, angle series, drawing properties and language pages.
// Type 1 shows the width series page alone, type 2 the angle series page alone, any other type all
// pages. Each page reads its data when first shown and writes it when the sheet closes with OK.
#pragma once

#include <QDialog>

#include <string>

class CAnglePage;
class CLanPag;
class CPropPage;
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
    CAnglePage* AnglePage() const { return anglePage_; }
    CPropPage* PropertiesPage() const { return propPage_; }

private:
    void AddPage(QWidget* page, const char* key, const char* fallback);
    bool IsShown(QWidget* page) const;
    // Leaving the properties page takes its data; a bad width keeps it in front.
    void OnPageChanged(int index);

    QTabWidget* tabs_;
    QDialogButtonBox* buttons_;
    CLanPag* languagePage_;
    CWidthPage* widthPage_;
    CAnglePage* anglePage_;
    CPropPage* propPage_;
    int currentPage_ = -1;
};
