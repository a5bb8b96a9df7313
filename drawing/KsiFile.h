// The scan image file (.ksi): the grid of camera pictures that the scan plug-in writes and kespcad reads.
//
// Layout (little-endian, no padding). Version 1 header, 133 bytes: format code (20000 + version), countX,
// countY, pictureWidth, pictureHeight (i32), stepX, stepY, scale (f64), inch (u8), fovPercent (f64),
// cameraWidth, cameraHeight (i32), desiredResolution, pixelsPerResolution, cameraAngle (f64), the matrix
// a..f (6 x f64). Version 0 header (older files, read only), 89 bytes: countX, countY, pictureWidth,
// pictureHeight, stepX, stepY, scale, inch, matrix. Then countX x countY picture records, row 0 first:
// raw length (u32), packed length (u32), the zlib stream of a 24-bit bottom-up DIB's pixel rows.
//
// A .ksi arrives from outside (file association, command line), so reading trusts nothing: every header
// field is checked, sizes are computed in 64 bits, every allocation is bounded by what the file can hold,
// and a refused file leaves a message in GetLastError().
//
// Writing goes to a new file beside the target, which replaces the target when the file is closed; a
// file that cannot be created or whose header cannot be written leaves the target as it was.
//
// Both deliverables build this file: it depends only on the standard library, zlib, the matrix and
// the platform's safe file writer.
#pragma once

#include "drawing/AffineMatrix.h"
#include "platform/SafeFileWriter.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class KsiFile {
public:
    static constexpr int32_t kFormatCodeBase = 20000;
    static constexpr int32_t kCurrentVersion = 1;
    static constexpr int kHeaderBytesVersion1 = 133;
    static constexpr int kHeaderBytesVersion0 = 89;
    static constexpr int kPictureRecordHeaderBytes = 8;

    KsiFile() = default;
    ~KsiFile();
    KsiFile(const KsiFile&) = delete;
    KsiFile& operator=(const KsiFile&) = delete;

    // Stores every header value and makes this a version-1 file.
    void SetHeader(int32_t countX, int32_t countY, double stepX, double stepY, double scale, int32_t pictureWidth,
                   int32_t pictureHeight, double fovPercent, int32_t cameraWidth, int32_t cameraHeight,
                   double desiredResolution, double pixelsPerResolution, double cameraAngle, bool inch,
                   const AffineMatrix& matrix);

    // Starts the new file with the version-1 header; it stays open for the pictures and replaces the
    // file at `path` on Close.
    bool WriteHeader(const std::string& path);
    // Appends one picture record. The picture must have the header's size (PictureRawLength bytes).
    bool WritePicture(const uint8_t* data, uint32_t rawLength);

    // Opens the file and reads and checks its header. False, with a message, for a file that cannot be
    // opened, is too short, or whose header holds values no scan can have.
    bool ReadHeader(const std::string& path);
    // Reads the next picture record into `picture` (resized to the raw length; its storage is reused from
    // call to call). False, with a message, when the record is missing, cut short, does not match the
    // header's picture size, or does not decompress to exactly that size.
    bool ReadPicture(std::vector<uint8_t>& picture);
    // ReadPicture in its two halves, for a reader that decompresses several pictures at once: the
    // next record's checked compressed bytes (`packed` resized to them), then their decompression,
    // which touches no state of the file and may run on any thread. `index` (from 0) names the
    // picture in the message that `error` receives.
    bool ReadPackedPicture(std::vector<uint8_t>& packed, uint32_t& rawLength);
    static bool UnpackPicture(const std::vector<uint8_t>& packed, uint32_t rawLength, std::vector<uint8_t>& picture,
                              int64_t index, std::string& error);

    // Ends a file being written that did not get all its pictures (a cancelled or failed scan) without
    // touching the file at its path: the pictures not taken are written blank (white), and the file is
    // kept beside it under a name of its own, "<name>-partial.ksi" (or "-partial-2.ksi", ... when that
    // exists). Returns that path; empty, with no file kept, when no picture was written or it failed.
    std::string KeepPartial();
    int64_t PicturesWritten() const { return picturesWritten_; }

    // Closes the file if open; harmless otherwise. A file being written is put in place with what was
    // written so far; false when that failed (the file at its path is then left as it was).
    bool Close();
    bool IsOpen() const { return file_ != nullptr || writer_.IsOpen(); }

    // Why the last failing operation failed (empty after a success).
    const std::string& GetLastError() const { return lastError_; }

    int32_t GetVersion() const { return version_; }
    double GetStepX() const { return stepX_; }
    double GetStepY() const { return stepY_; }
    double GetScale() const { return scale_; }
    int32_t GetPictureWidth() const { return pictureWidth_; }
    int32_t GetPictureHeight() const { return pictureHeight_; }
    int32_t GetCountX() const { return countX_; }
    int32_t GetCountY() const { return countY_; }
    double GetFovPercent() const { return fovPercent_; }
    int32_t GetCameraWidth() const { return cameraWidth_; }
    int32_t GetCameraHeight() const { return cameraHeight_; }
    double GetDesiredResolution() const { return desiredResolution_; }
    double GetPixelsPerResolution() const { return pixelsPerResolution_; }
    double GetCameraAngle() const { return cameraAngle_; }
    bool IsInch() const { return inch_; }
    const AffineMatrix& GetMatrix() const { return matrix_; }

    // countX x countY, in 64 bits.
    int64_t GetPictureCount() const { return int64_t(countX_) * int64_t(countY_); }
    // Bytes of one pixel row: width x 3 rounded up to a multiple of 4.
    static uint64_t RowBytes(int32_t pictureWidth);
    // Bytes of one uncompressed picture of the header's size.
    uint64_t PictureRawLength() const;

private:
    bool Fail(std::string message);
    bool CheckHeader();
    bool ReadHeaderFields(bool versionOne);

    std::FILE* file_ = nullptr;  // the file being read
    SafeFileWriter writer_;      // the file being written
    int32_t version_ = 0;
    double stepX_ = 0.0;
    double stepY_ = 0.0;
    double scale_ = 0.0;
    int32_t pictureWidth_ = 0;
    int32_t pictureHeight_ = 0;
    int32_t countX_ = 0;
    int32_t countY_ = 0;
    double fovPercent_ = 0.0;
    int32_t cameraWidth_ = 0;
    int32_t cameraHeight_ = 0;
    double desiredResolution_ = 0.0;
    double pixelsPerResolution_ = 0.0;
    double cameraAngle_ = 0.0;
    bool inch_ = true;
    AffineMatrix matrix_;

    uint64_t fileSize_ = 0;      // of the file being read
    uint64_t readPosition_ = 0;  // bytes consumed so far
    int64_t picturesRead_ = 0;
    int64_t picturesWritten_ = 0;
    uint64_t bytesWritten_ = 0;  // the header and the whole picture records written
    std::vector<uint8_t> packed_;  // reused compressed-record buffer
    std::vector<uint8_t> lastRecord_;  // the last record written, head and packed bytes
    std::string lastError_;
};
