/*
 * Builds the fill holes page: an editable combo box of hole sizes 1 to 10, whose text is copied
 * into the FillHolesProcess as sizeText. Any edit or choice posts a page change, so the preview
 * follows. A whole-raster run refuses a size of zero with a warning.
 */
#include "raster/CFillHolesPage.h"

#include "drawing/LanguageTable.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

} // namespace

CFillHolesPage::CFillHolesPage(FillHolesProcess* process, QWidget* parent)
    : CCommonRasterPage(process, process ? nullptr : std::make_unique<FillHolesProcess>())
{
    setParent(parent);
    auto* group = new QGroupBox(this);
    group->setObjectName("1306");
    auto* row = new QHBoxLayout(group);
    auto* label = new QLabel(group);
    label->setObjectName("1307");
    box_ = new QComboBox(group);
    box_->setEditable(true);
    // At most two characters can be typed, which is enough for 10.
    box_->lineEdit()->setMaxLength(2);
    row->addWidget(label);
    row->addWidget(box_);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
}

void CFillHolesPage::OnInitDialog()
{
    CCommonRasterPage::OnInitDialog();
    findChild<QGroupBox*>("1306")->setTitle(Text("UndoFillHoles", "Fill Holes..."));
    findChild<QLabel*>("1307")->setText(Text("HoleSize", "Hole size (pixels):"));
    for (int i = 1; i <= 10; ++i)
        box_->addItem(QString::number(i));
    // The text and the parameter start with the same value, and the signals are connected
    // afterwards, so this start posts nothing.
    box_->setEditText(QStringLiteral("2"));
    Values().sizeText = "2";
    connect(box_, &QComboBox::editTextChanged, this, [this] { PostPageChanged(); });
    connect(box_, &QComboBox::activated, this, [this] { PostPageChanged(); });
}

void CFillHolesPage::TakeValues()
{
    Values().sizeText = box_->currentText().toStdString();
}

bool CFillHolesPage::Process(RasterImage* source, RasterImage* target, const RasterRect* rect, ProgressSink* progress)
{
    // Only the whole-raster run is refused; a preview, with target and rect given, still goes
    // through.
    if (source && !(target && rect) && Values().HoleSize() == 0) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Holes size must > 0"));
        return false;
    }
    return CCommonRasterPage::Process(source, target, rect, progress);
}
