// The convolution template page: named 3 x 3 or 5 x 5 templates kept in the settings store, edited in
// a grid of cells with their factor and centre. Add, Modify and Delete save the list at once; OK and
// Cancel save it again when it changed. The previews follow the cells at the next Apply, size or
// template change.
#pragma once

#include "raster/CCommonRasterPage.h"
#include "raster/RasterProcess.h"

#include <functional>

class CFocusEdit;
class CImageButton;
class CNumberEdit;
class QComboBox;
class QPushButton;
class SettingsStore;

class CFilterTemplatePage : public CCommonRasterPage {
    Q_OBJECT
public:
    // Without a store, the user's settings.
    explicit CFilterTemplatePage(TemplateProcess* process = nullptr, SettingsStore* store = nullptr,
                                 QWidget* parent = nullptr);

    void OnInitDialog() override;
    void UpdateEffect() override;
    void OnHostCancel() override { UpdateEffect(); }
    bool Process(RasterImage* source, RasterImage* target, const RasterRect* rect, ProgressSink* progress) override;

    void OnSizeChanged();
    void OnTemplateChanged();
    void OnApply();
    void OnAdd();
    void OnModify();
    void OnDelete();
    // Reads the controls into the working template; false (no record) when the name is empty.
    bool ReadControls();
    bool LoadTemplates();
    bool SaveTemplates();

    TemplateProcess& Values() { return static_cast<TemplateProcess&>(Parameters()); }
    const TemplateList& Templates() const { return templates_; }
    bool IsModified() const { return modified_; }
    CNumberEdit* Cell(int index) const { return cells_[index]; }
    CFocusEdit* NameEdit() const { return name_; }
    CNumberEdit* FactorEdit() const { return factor_; }
    CNumberEdit* CentreXEdit() const { return centreX_; }
    QComboBox* SizeBox() const { return sizeBox_; }
    QComboBox* TemplateBox() const { return templateBox_; }
    CImageButton* AddButton() const { return add_; }
    CImageButton* ModifyButton() const { return modify_; }
    CImageButton* DeleteButton() const { return delete_; }

    // Shows a message (question false) or asks OK/Cancel (question true, true for OK). Tests replace it.
    std::function<bool(const QString& text, bool question)> message;

protected:
    void TakeValues() override {}

private:
    void ShowTemplate(const TemplateRecord& record);
    void ShowSelected();
    int FindByName(const std::string& name) const;
    void EnableEditing();

    SettingsStore& store_;
    TemplateList templates_;
    int selectedIndex_ = -1;
    bool modified_ = false;
    CFocusEdit* name_;
    CNumberEdit* factor_;
    CNumberEdit* centreX_;
    CNumberEdit* centreY_;
    QComboBox* sizeBox_;
    QComboBox* templateBox_;
    CNumberEdit* cells_[25];
    CImageButton* add_;
    CImageButton* modify_;
    CImageButton* delete_;
    QPushButton* apply_;
};
