// How the plug-in's dialogs hold their live camera view: a placeholder frame that the view sits one
// pixel inside once the video size is known, and one open of the view with exactly one close after it
// (opening pushes the view on the live-preview list even when it fails).
#pragma once

#include <string>

class CCameraDevice;
class QFrame;
class QWidget;

class LiveViewFrame {
public:
    explicit LiveViewFrame(CCameraDevice& view) : view_(view) {}
    void SetPlaceholder(QFrame* placeholder) { placeholder_ = placeholder; }

    // Opens the camera in `dialog` at the display size; false when it could not be opened.
    bool Open(QWidget* dialog, int displayWidth, int displayHeight);
    // After a failed Open: `headline`, then the device and the reason the camera gave.
    std::string FailureText(const std::string& headline) const;
    // Closes the camera when Open ran since the last close.
    void Close();
    // The video size message: the placeholder becomes (width + 2) x (height + 2) at its corner and the
    // view sits one pixel inside; sizes below 100 are ignored.
    void Place(int width, int height);

private:
    CCameraDevice& view_;
    QFrame* placeholder_ = nullptr;
    bool opened_ = false;
};
