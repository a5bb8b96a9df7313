// The small picture between two linked edits of the resample dialog: a bracket with a chain link
// that shows the two values keep their ratio.
//
// It stands in for the shared label control until that control exists; it draws its picture
// itself, centred, on a transparent background.
#pragma once

#include <QWidget>

class ResampleLinkLabel : public QWidget {
    Q_OBJECT
public:
    explicit ResampleLinkLabel(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
