#include "traceui/TraceRasterChoices.h"

#include "raster/RasterImage.h"
#include "trace/IndexColor.h"
#include "traceui/TraceUiText.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

template <class Handler>
Handler& Stored()
{
    static Handler handler;
    return handler;
}

QDialogButtonBox* AddButtons(QDialog& dialog, QLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

QString ColorStyle(COLORREF colour)
{
    return QStringLiteral("background-color: #%1%2%3; border: 1px solid gray;")
        .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

} // namespace

bool SelectPreviewArea(QWidget* parent, const RasterImage& raster, QRect& area)
{
    if (Stored<PreviewAreaHandler>())
        return Stored<PreviewAreaHandler>()(raster, area);
    QDialog dialog(parent);
    dialog.setWindowTitle(UiText("SelectRasterAreaCap", "Select area"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* left = new QSpinBox(&dialog);
    auto* top = new QSpinBox(&dialog);
    left->setRange(0, std::max(0, raster.Width() - 1));
    top->setRange(0, std::max(0, raster.Height() - 1));
    left->setValue(area.left());
    top->setValue(area.top());
    form->addRow(UiText("SelectRasterAreaLeft", "Left"), left);
    form->addRow(UiText("SelectRasterAreaTop", "Top"), top);
    layout->addLayout(form);
    AddButtons(dialog, layout);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    area.moveTo(left->value(), top->value());
    return true;
}

PreviewAreaHandler SetPreviewAreaHandler(PreviewAreaHandler handler)
{
    return std::exchange(Stored<PreviewAreaHandler>(), std::move(handler));
}

bool ChooseThreshold(QWidget* parent, RasterImage& raster, int32_t& threshold, bool& automatic)
{
    if (Stored<ThresholdChoiceHandler>())
        return Stored<ThresholdChoiceHandler>()(raster, threshold, automatic);
    QDialog dialog(parent);
    dialog.setWindowTitle(UiText("ThresholdDlgCaption", "Thresholding"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* value = new QSpinBox(&dialog);
    value->setRange(0, 255);
    value->setValue(threshold);
    auto* autoCheck = new QCheckBox(UiText("SetDlgThresholdAutoCap", "Auto"), &dialog);
    autoCheck->setChecked(automatic);
    value->setEnabled(!automatic);
    QObject::connect(autoCheck, &QCheckBox::toggled, &dialog, [&](bool on) {
        value->setEnabled(!on);
        if (on)
            value->setValue(raster.GetAutoThreshold());
    });
    layout->addWidget(value);
    layout->addWidget(autoCheck);
    AddButtons(dialog, layout);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    threshold = value->value();
    automatic = autoCheck->isChecked();
    return true;
}

ThresholdChoiceHandler SetThresholdChoiceHandler(ThresholdChoiceHandler handler)
{
    return std::exchange(Stored<ThresholdChoiceHandler>(), std::move(handler));
}

int32_t PickTraceColorIndex(QWidget* parent, int32_t index, bool byLayerAllowed)
{
    if (Stored<ColorIndexHandler>())
        return Stored<ColorIndexHandler>()(index, byLayerAllowed);
    if (index == 256 && !byLayerAllowed)
        index = 7;
    QDialog dialog(parent);
    dialog.setWindowTitle(UiText("SelectColorCap", "Select Color"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    int32_t chosen = index;
    for (int32_t i = 1; i < 256; ++i) {
        auto* cell = new QPushButton(&dialog);
        cell->setFixedSize(14, 14);
        cell->setStyleSheet(ColorStyle(GetIndexColor(i, nullptr, false)));
        cell->setToolTip(QString::number(i));
        QObject::connect(cell, &QPushButton::clicked, &dialog, [&chosen, &dialog, i] {
            chosen = i;
            dialog.accept();
        });
        grid->addWidget(cell, (i - 1) / 24, (i - 1) % 24);
    }
    layout->addLayout(grid);
    if (byLayerAllowed) {
        auto* byLayer = new QPushButton(UiText("ColorByLayer", "By layer"), &dialog);
        QObject::connect(byLayer, &QPushButton::clicked, &dialog, [&chosen, &dialog] {
            chosen = 256;
            dialog.accept();
        });
        layout->addWidget(byLayer);
    }
    AddButtons(dialog, layout);
    return dialog.exec() == QDialog::Accepted ? chosen : index;
}

ColorIndexHandler SetColorIndexHandler(ColorIndexHandler handler)
{
    return std::exchange(Stored<ColorIndexHandler>(), std::move(handler));
}
