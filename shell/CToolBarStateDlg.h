// The toolbar visibility dialog: one row per toolbar of the menu file with a drop-down "Show" or
// "Hide", applied on OK by asking the frame to show or hide each listed toolbar (WM_CAD_SHOW_BAR).
//
// Listed are the engine's toolbar records that have a toolbar window and a placement of 1 or more, in
// their order; listing and applying use the same list, so row i always stands for the same toolbar.
// Opened modally on the GUI thread by the "ShowToolBar" command.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

#include <vector>

class CMainFrm;
class CPropertyListBox;
class CommandEngine;
class QPushButton;
class QToolBar;

class CToolBarStateDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kListId = 2003;

    explicit CToolBarStateDlg(QWidget* parent = nullptr);
    ~CToolBarStateDlg() override;

    // 1 (OK) or 2 (Cancel).
    int DoModal();
    CPropertyListBox* List() const { return list_; }

    struct ListedToolbar {
        QString name;
        QToolBar* window;
    };
    // The toolbars the dialog lists, of the engine's frame.
    static std::vector<ListedToolbar> ListedToolbars(CommandEngine& engine);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    CPropertyListBox* list_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QFont listFont_;
    bool initialised_ = false;
};
