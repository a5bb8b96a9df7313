// The values of one scan, carried through the scan wizard to the scan thread: the .ksi path and the
// numeric setup, whose 72-byte record is kept in the settings store between runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The numeric setup. Stored little-endian as the binary value "Data" of "Software\KESP\Scanner\Record":
// width 0, depth 8, resolution 16 (f64), camera width 24, camera height 28 (i32), pixels per resolution
// 32, usable field of view 40 (f64), unit 48 (byte: 1 inch, 0 millimetre), 7 reserved bytes, camera
// angle 56, scale 64 (f64).
struct ScanSetupData {
    static constexpr size_t kRecordBytes = 72;

    double width = 0.0;        // of the area to scan, setup unit
    double depth = 0.0;
    double resolution = 0.005;  // desired resolution, setup unit
    int32_t cameraWidth = 0;    // camera pixels; 0 until a camera was found or a record was loaded
    int32_t cameraHeight = 0;
    double pixelsPerRes = 3.2;  // camera pixels a resolution step spans
    double fovPercent = 90.0;   // usable part of the camera's field of view
    bool inch = true;
    double angle = 0.0;         // camera angle, radians
    double scale = 0.0;         // setup units per camera pixel; 0 = not calibrated

    std::array<uint8_t, kRecordBytes> ToRecord() const;
    // False, leaving this unchanged, unless the record has exactly 72 bytes.
    bool FromRecord(const uint8_t* bytes, size_t size);
};

class ScanSetup {
public:
    static constexpr const char* kRegistryKey = "Software\\KESP\\Scanner\\Record";
    static constexpr const char* kRegistryValue = "Data";

    ScanSetup() = default;

    // Reads the stored record; false, with the setup unchanged, when it is missing, not binary or not
    // exactly 72 bytes.
    bool Load();
    // Writes the record; false when it cannot be stored.
    bool Save() const;

    const std::string& GetPath() const { return path_; }
    void SetPath(const std::string& path) { path_ = path; }
    double GetWidth() const { return data_.width; }
    void SetWidth(double v) { data_.width = v; }
    double GetDepth() const { return data_.depth; }
    void SetDepth(double v) { data_.depth = v; }
    double GetResolution() const { return data_.resolution; }
    void SetResolution(double v) { data_.resolution = v; }
    int32_t GetCameraWidth() const { return data_.cameraWidth; }
    void SetCameraWidth(int32_t v) { data_.cameraWidth = v; }
    int32_t GetCameraHeight() const { return data_.cameraHeight; }
    void SetCameraHeight(int32_t v) { data_.cameraHeight = v; }
    // The camera size is known: both sides are positive.
    bool HasCameraSize() const { return data_.cameraWidth > 0 && data_.cameraHeight > 0; }
    double GetPixelsPerRes() const { return data_.pixelsPerRes; }
    void SetPixelsPerRes(double v) { data_.pixelsPerRes = v; }
    double GetFovPercent() const { return data_.fovPercent; }
    void SetFovPercent(double v) { data_.fovPercent = v; }
    bool IsInch() const { return data_.inch; }
    void SetInch(bool inch) { data_.inch = inch; }
    double GetAngle() const { return data_.angle; }
    void SetAngle(double v) { data_.angle = v; }
    double GetScale() const { return data_.scale; }
    void SetScale(double v) { data_.scale = v; }

    // The margin added on every side of the area: 0.05 inch or 1.252 mm.
    double GetMargin() const { return data_.inch ? 0.05 : 1.252; }
    double GetScanWidth() const { return data_.width + 2.0 * GetMargin(); }
    double GetScanDepth() const { return data_.depth + 2.0 * GetMargin(); }
    // resolution / pixels per resolution; -1 when pixels per resolution is within 1e-7 of 0.
    double GetMaxScale() const;
    double GetResForScale() const { return data_.scale * data_.pixelsPerRes; }

    const ScanSetupData& GetData() const { return data_; }
    void SetData(const ScanSetupData& data) { data_ = data; }

private:
    std::string path_;
    ScanSetupData data_;
};
