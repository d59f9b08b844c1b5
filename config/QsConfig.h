#pragma once
// The broker configuration loader: reads the bundle's broker configuration ("vIdari.xml") once,
// when it is created, into one JyConfig.

#include <filesystem>
#include <string>
#include <string_view>

#include "config/JyConfig.h"
#include "config/detail/Property.h"

// The configuration of the first broker element ("//Classification/ITEM") of the XML text, or none
// with a one-line reason in `problem` (not well-formed, not UTF-8, no broker element); text that is
// not well-formed also gives the line of its first error in `errorLine` (0 when unknown).
std::optional<JyConfig> readJyConfig(std::string_view xml, std::string& problem, int* errorLine = nullptr);

// "Prefix" of a branch-map entry: ranges "start-end;" stored in order, at most ten; a range
// counts only when a semicolon ends it, and a piece without "-" is skipped.
void parseYybPrefix(std::string_view prefix, YybRange& range);

// The broker's built-in pass phrase from which the first trade key is derived, read from the bundle's
// broker configuration; absent when there is none.
OptionalText readTradeKeyPhrase();

class QsConfig {
public:
    // Reads the bundle resource "vIdari.xml".
    QsConfig();
    // Reads the given file in its place.
    explicit QsConfig(std::filesystem::path resource);

    // Reads the resource and fills `jyconfigs`; on any failure it stays absent (no configuration)
    // and one line says why.
    void loadjyconfig();

    // The file read (or looked for).
    const std::filesystem::path& resource() const { return resource_; }
    // True when the file exists but holds no usable configuration (not well-formed, no broker
    // element): a damaged bundle rather than one without a broker.
    bool damaged() const { return damaged_; }
    // The line of the first XML error of a damaged file; 0 when the damage has no line.
    int damageLine() const { return damageLine_; }

    void writeLog(std::string_view text) { SetLog(text); }
    // Appends "yyyyMMdd:HHmmss---/text\r" to the log file, rewriting it whole; the file's folder
    // must exist. Nothing in the client calls it.
    void SetLog(std::string_view text);

    // Absent when there is no configuration; otherwise exactly one element.
    HVMB_PROPERTY(OptionalList<JyConfig>, jyconfigs, setJyconfigs)
    // <Application Support>/hvmb_macosx/Library/Caches/zarivid/KTWB/T0002/wtdata/log.txt, whatever
    // the broker.
    HVMB_PROPERTY(std::string, logcachefile, setLogcachefile)

private:
    std::filesystem::path resource_;
    bool damaged_ = false;
    int damageLine_ = 0;
};
