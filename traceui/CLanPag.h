// The "Language" page of the preferences: the language files (*.lan) of the program's folder by
// their display names (the first line of each file); the chosen file is recorded in the settings
// store as "LanguageFileName" below "Language".
#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QListWidget;

class CLanPag : public QWidget {
    Q_OBJECT
public:
    // Searches the folder for *.lan; the program's folder when empty.
    explicit CLanPag(QWidget* parent = nullptr, std::string folder = std::string());
    ~CLanPag() override;

    void Initialise();
    // Whether the page was shown (initialised) during this run of the sheet.
    bool IsInitialised() const { return initialised_; }
    // Records the chosen file when the choice changed.
    void OnOK();

    // The first line of the file, or empty when it cannot be read.
    static std::string ReadFirstLine(const std::string& path);

    const std::vector<std::string>& Files() const { return files_; }
    QListWidget* LanguageList() const { return list_; }
    QLabel* CurrentLanguage() const { return current_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string folder_;
    std::vector<std::string> files_;
    int initialSelection_ = -1;
    QLabel* listLabel_;
    QListWidget* list_;
    QLabel* currentLabel_;
    QLabel* current_;
    bool initialised_ = false;
};
