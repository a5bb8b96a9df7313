// The host's profile file as the plug-in opens it: an XML document whose document element is
// "profile". Opening adds that element to a missing or empty profile; closing writes the document back.
//
// A profile file that exists but cannot be read or is not well-formed XML is left exactly as it is:
// the object remembers why and writes nothing, so the host's settings are never replaced by an empty
// document.
#pragma once

#include <string>

class ProfileXml {
public:
    // Opens the profile at `path`; an empty path opens nothing and saves nothing.
    explicit ProfileXml(std::string path);
    // Writes the document back when opening it changed it.
    ~ProfileXml();
    ProfileXml(const ProfileXml&) = delete;
    ProfileXml& operator=(const ProfileXml&) = delete;

    const std::string& GetPath() const { return path_; }
    // The document's text (empty when nothing was opened).
    const std::string& GetDocument() const { return document_; }
    // Why an existing profile was left alone; empty when it was read.
    const std::string& GetError() const { return error_; }
    // Writes the document to the path; false when there is nothing to write or the write failed.
    bool Save();

private:
    void Open();

    std::string path_;
    std::string document_;
    std::string error_;
    bool changed_ = false;
};
