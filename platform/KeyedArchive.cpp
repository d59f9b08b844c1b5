/*
 * Writes trees of named values as JSON documents and reads them back by type. An encoder collects
 * its members and is copied into its parent, while decoders are views into one shared document and
 * hand one failure flag down to their children. A missing or null value reads as a default; one of
 * the wrong type also marks the failure. Normal reading demands an exact envelope, whereas salvage
 * takes what stands before the first syntax error. Writing fills a temporary file and renames it,
 * so the file's name does not show half-written content.
 */
#include "platform/KeyedArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <limits>

using nlohmann::json;

// Called with the temporary file's path once that file is written and closed, just before it takes
// the archive's name. Null means no call.
void (*keyed_archive_detail::beforeRename)(const std::filesystem::path&) = nullptr;
// A nonzero errno value makes writeAll() fail with it before any byte is written; 0 leaves writing
// alone.
int keyed_archive_detail::failWritesWith = 0;

namespace {

constexpr std::string_view kFormat = "hvmb-keyed-archive";
constexpr int kVersion = 1;
// Far above any list the client keeps; a larger file is not ours.
constexpr std::uintmax_t kMaxArchiveBytes = 64u * 1024u * 1024u;

std::string keyText(std::string_view key) {
    return std::string(key);
}

// The two entries that toJson() writes and nothing else: a third entry makes the object
// unreadable. contains() must come before [], which on a const json needs the key to exist.
bool isObjectForm(const json& v) {
    return v.is_object() && v.size() == 2 && v.contains("class") && v["class"].is_string() &&
           v.contains("members") && v["members"].is_object();
}

// JSON integers parse as unsigned when they are not negative.
std::optional<std::int64_t> asInt64(const json& v) {
    // Must come first, because is_number_integer() is also true for unsigned values.
    // 9223372036854775808 would then be converted to a negative number; here it gives no value.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(u);
        }
        return std::nullopt;
    }
    if (v.is_number_integer()) {
        return v.get<std::int64_t>();
    }
    return std::nullopt;
}

// Goes on after short writes and interrupted calls until the whole text is out. On false, errno
// holds the reason, and the caller has to read it before another call changes it.
bool writeAll(int fd, const std::string& text) {
    if (keyed_archive_detail::failWritesWith != 0) {
        errno = keyed_archive_detail::failWritesWith;
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes a rename in the folder last through a power cut. A failure is not reported, since the new
// file already has its name by then.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// "<name>.unreadable-<local date-time>" beside the file, with "-2", "-3", ... when that name is taken.
std::filesystem::path asideName(const std::filesystem::path& file) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.string() + ".unreadable-" + stamp;
    std::filesystem::path aside = base;
    std::error_code error;
    // symlink_status() does not follow links, so a dangling link counts as a taken name too. With
    // the plain name and "-2" taken, the loop ends on "-3". The name is only found free, not
    // reserved.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, error)); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    return aside;
}

// A copy set aside is the user's data like every file the client writes. A link or a folder in the
// file's place keeps its mode: chmod would reach through the one and lock the other.
void keepAsidePrivate(const std::filesystem::path& aside) {
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::chmod(aside.c_str(), 0600);
    }
}

}  // namespace

// The members start as an empty object, not as null: an encoder that is given no values must still
// write a form that isObjectForm() accepts.
ArchiveEncoder::ArchiveEncoder(std::string className)
    : className_(std::move(className)), members_(json::object()) {}

// A key used twice keeps the later value; this holds for the other encode methods as well.
void ArchiveEncoder::encodeInt(std::string_view key, std::int64_t v) {
    members_[keyText(key)] = v;
}

void ArchiveEncoder::encodeDouble(std::string_view key, double v) {
    // JSON has no NaN or infinity; nlohmann would write them as null.
    if (std::isnan(v)) {
        // Wrapped in an object with one entry, so that decodeDouble() can tell it from an ordinary
        // string.
        members_[keyText(key)] = json{{"double", "nan"}};
    } else if (std::isinf(v)) {
        members_[keyText(key)] = json{{"double", v > 0 ? "inf" : "-inf"}};
    } else {
        members_[keyText(key)] = v;
    }
}

void ArchiveEncoder::encodeBool(std::string_view key, bool v) {
    members_[keyText(key)] = v;
}

// The bytes are not checked here. Any that are not UTF-8 are replaced when keyedArchiveText()
// writes the document.
void ArchiveEncoder::encodeString(std::string_view key, std::string_view utf8) {
    members_[keyText(key)] = std::string(utf8);
}

// Stored as Base64 in an object with one entry: the bytes 1, 2, 3 become {"bytes": "AQID"}.
void ArchiveEncoder::encodeBytes(std::string_view key, std::span<const std::uint8_t> v) {
    QByteArray raw(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
    members_[keyText(key)] = json{{"bytes", raw.toBase64().toStdString()}};
}

void ArchiveEncoder::encodeDate(std::string_view key, ArchiveDate v) {
    // Cuts towards zero to whole microseconds, so a date does not come back with its nanoseconds:
    // 1999 ns is stored as 1.
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(v.time_since_epoch()).count();
    members_[keyText(key)] = json{{"date", static_cast<std::int64_t>(micros)}};
}

// Takes the child as it is now; values encoded into the child afterwards do not reach this parent.
void ArchiveEncoder::encodeObject(std::string_view key, const ArchiveEncoder& child) {
    members_[keyText(key)] = child.toJson();
}

// Keeps the order of the children. An empty vector is written as an empty list, so contains() can
// still tell it from a key that was not written.
void ArchiveEncoder::encodeObjects(std::string_view key, const std::vector<ArchiveEncoder>& children) {
    json list = json::array();
    for (const auto& child : children) {
        list.push_back(child.toJson());
    }
    members_[keyText(key)] = std::move(list);
}

void ArchiveEncoder::encodeStrings(std::string_view key, const std::vector<std::string>& v) {
    json list = json::array();
    for (const auto& s : v) {
        list.push_back(s);
    }
    members_[keyText(key)] = std::move(list);
}

json ArchiveEncoder::toJson() const {
    // nlohmann's json writes entries sorted by key, so "class" comes before "members". A file cut
    // among the members therefore still tells its class, which the salvage functions need.
    return json{{"class", className_}, {"members", members_}};
}

// `members` must point into `document`. Holding the shared pointer keeps that memory alive for as
// long as this decoder exists, even when the decoder it came from is gone.
ArchiveDecoder::ArchiveDecoder(std::shared_ptr<const json> document, const json* members,
                               std::string className, std::shared_ptr<bool> failed, bool salvaged)
    : document_(std::move(document)),
      members_(members),
      className_(std::move(className)),
      failed_(std::move(failed)),
      salvaged_(salvaged) {}

// `object` must be part of `document`. A wrong form or class gives nullopt without marking a
// failure: decodeObject() and decodeObjects() count that as one, decodeEachObject() does not.
std::optional<ArchiveDecoder> ArchiveDecoder::fromJson(std::shared_ptr<const json> document,
                                                       const json& object, std::string_view className,
                                                       std::shared_ptr<bool> failed, bool salvaged) {
    if (!isObjectForm(object) || object["class"].get_ref<const std::string&>() != className) {
        return std::nullopt;
    }
    return ArchiveDecoder(std::move(document), &object["members"], std::string(className), std::move(failed),
                          salvaged);
}

// A null counts as missing. So a value that PartialDocument nulled because it was cut short reads
// as its default and does not mark a failure.
const json* ArchiveDecoder::find(std::string_view key) const {
    auto it = members_->find(keyText(key));
    if (it == members_->end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

bool ArchiveDecoder::contains(std::string_view key) const {
    return find(key) != nullptr;
}

// Both a missing and an unreadable value give 0, but only the second marks the failure. A number
// written as 3.0 is a float to the parser and fails here.
std::int64_t ArchiveDecoder::decodeInt(std::string_view key) {
    const json* v = find(key);
    if (v == nullptr) {
        return 0;
    }
    if (auto i = asInt64(*v)) {
        return *i;
    }
    fail();
    return 0;
}

std::int32_t ArchiveDecoder::decodeInt32(std::string_view key) {
    std::int64_t v = decodeInt(key);
    // 3000000000 fits decodeInt() but not 32 bits: it marks the failure and gives 0 rather than
    // wrapping round.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        fail();
        return 0;
    }
    return static_cast<std::int32_t>(v);
}

double ArchiveDecoder::decodeDouble(std::string_view key) {
    const json* v = find(key);
    if (v == nullptr) {
        return 0.0;
    }
    // An integer widens, as a keyed archiver's double decoding does.
    if (v->is_number()) {
        return v->get<double>();
    }
    if (v->is_object() && v->size() == 1 && v->contains("double") && (*v)["double"].is_string()) {
        const auto& text = (*v)["double"].get_ref<const std::string&>();
        if (text == "nan") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (text == "inf") {
            return std::numeric_limits<double>::infinity();
        }
        if (text == "-inf") {
            return -std::numeric_limits<double>::infinity();
        }
    }
    fail();
    return 0.0;
}

float ArchiveDecoder::decodeFloat(std::string_view key) {
    double v = decodeDouble(key);
    // Only finite values can be out of range: 1e39 fails, as the largest float is about 3.4e38,
    // while NaN and the infinities pass through to the cast.
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
        fail();
        return 0.0f;
    }
    return static_cast<float>(v);
}

// Takes JSON true and false only; a number such as 1 marks the failure.
bool ArchiveDecoder::decodeBool(std::string_view key) {
    const json* v = find(key);
    if (v == nullptr) {
        return false;
    }
    if (v->is_boolean()) {
        return v->get<bool>();
    }
    fail();
    return false;
}

// Missing, unreadable and empty all give "". A caller that must tell a missing string from an
// empty one needs decodeOptionalString().
std::string ArchiveDecoder::decodeString(std::string_view key) {
    return decodeOptionalString(key).value_or("");
}

std::optional<std::string> ArchiveDecoder::decodeOptionalString(std::string_view key) {
    const json* v = find(key);
    if (v == nullptr) {
        return std::nullopt;
    }
    if (v->is_string()) {
        return v->get<std::string>();
    }
    fail();
    return std::nullopt;
}

std::vector<std::uint8_t> ArchiveDecoder::decodeBytes(std::string_view key) {
    const json* v = find(key);
    if (v == nullptr) {
        return {};
    }
    if (v->is_object() && v->size() == 1 && v->contains("bytes") && (*v)["bytes"].is_string()) {
        const auto& text = (*v)["bytes"].get_ref<const std::string&>();
        // With this option a stray character makes the decoding fail. Qt would otherwise skip it
        // and return different bytes as if they were the stored ones.
        auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) {
            return {decoded.decoded.begin(), decoded.decoded.end()};
        }
    }
    fail();
    return {};
}

std::optional<ArchiveDate> ArchiveDecoder::decodeDate(std::string_view key) {
    const json* v = find(key);
    if (v == nullptr) {
        return std::nullopt;
    }
    if (v->is_object() && v->size() == 1 && v->contains("date")) {
        // The clock counts nanoseconds: a larger count would overflow.
        constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000;
        // The limit is 9223372036854775 microseconds, about 292 years on either side of the epoch.
        // Counts beyond it mark the failure before the conversion to the clock's unit.
        if (auto micros = asInt64((*v)["date"]); micros && *micros >= -limit && *micros <= limit) {
            return ArchiveDate(std::chrono::microseconds(*micros));
        }
    }
    fail();
    return std::nullopt;
}

std::optional<ArchiveDecoder> ArchiveDecoder::decodeObject(std::string_view key, std::string_view className) {
    const json* v = find(key);
    if (v == nullptr) {
        return std::nullopt;
    }
    // The child gets the same flag, so a wrong value found deep in the tree is also seen at the
    // root decoder.
    auto child = fromJson(document_, *v, className, failed_);
    if (!child) {
        fail();
    }
    return child;
}

// Null stands for two cases: the key is missing, or it holds something other than a list, which
// also marks the failure. Callers treat both as an empty list.
const json* ArchiveDecoder::findList(std::string_view key) {
    const json* v = find(key);
    if (v != nullptr && !v->is_array()) {
        fail();
        return nullptr;
    }
    return v;
}

// All or nothing: one element of the wrong form or class marks the failure and discards the whole
// list, so a caller does not take a shortened list for the full one.
std::vector<ArchiveDecoder> ArchiveDecoder::decodeObjects(std::string_view key, std::string_view className) {
    std::vector<ArchiveDecoder> out;
    const json* v = findList(key);
    if (v == nullptr) {
        return out;
    }
    out.reserve(v->size());
    for (const auto& element : *v) {
        auto child = fromJson(document_, element, className, failed_);
        if (!child) {
            fail();
            return {};
        }
        out.push_back(std::move(*child));
    }
    return out;
}

// Unlike decodeObjects(), an element that does not fit becomes nullopt at its own index and marks
// no failure. The others keep their positions, which suits a salvaged list whose last element was
// nulled.
std::vector<std::optional<ArchiveDecoder>> ArchiveDecoder::decodeEachObject(std::string_view key,
                                                                            std::string_view className) {
    std::vector<std::optional<ArchiveDecoder>> out;
    const json* v = findList(key);
    if (v == nullptr) {
        return out;
    }
    out.reserve(v->size());
    for (const auto& element : *v) {
        out.push_back(fromJson(document_, element, className, failed_));
    }
    return out;
}

// All or nothing like decodeObjects(); salvageKeyedStrings() is the lenient counterpart.
std::vector<std::string> ArchiveDecoder::decodeStrings(std::string_view key) {
    std::vector<std::string> out;
    const json* v = findList(key);
    if (v == nullptr) {
        return out;
    }
    out.reserve(v->size());
    for (const auto& element : *v) {
        if (!element.is_string()) {
            fail();
            return {};
        }
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::optional<ArchiveDecoder> parseKeyedArchive(std::string_view text, std::string_view className,
                                                std::string_view rootKey) {
    try {
        // With exceptions switched off, a syntax error gives a discarded value. The surrounding
        // try is still needed for other exceptions, such as running out of memory.
        auto document = std::make_shared<json>(json::parse(text.begin(), text.end(), nullptr, false));
        const json& d = *document;
        if (d.is_discarded() || !d.is_object() || d.size() != 4) {
            return std::nullopt;
        }
        auto format = d.find("format");
        auto version = d.find("version");
        auto key = d.find("rootKey");
        auto root = d.find("root");
        // Each type test comes before its get_ref(), which throws on a value of another type. A
        // version written as 1.0 is refused, because it is not an integer.
        if (format == d.end() || version == d.end() || key == d.end() || root == d.end() ||
            !format->is_string() || format->get_ref<const std::string&>() != kFormat ||
            !version->is_number_integer() || *version != kVersion || !key->is_string() ||
            key->get_ref<const std::string&>() != rootKey) {
            return std::nullopt;
        }
        // Every parse starts a fresh flag, so failures in one document do not show in another.
        return ArchiveDecoder::fromJson(document, *root, className, std::make_shared<bool>(false));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> readKeyedArchiveText(const std::filesystem::path& file) {
    // Non-blocking open: a FIFO or device in the archive's place must not hold the caller.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    // Size and content come from this one open file: a writer may rename a new version in meanwhile.
    struct stat st {};
    std::string text;
    // Refuses a file that is too large before any of it is read; the same limit is applied to the
    // text while it grows.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::uintmax_t>(st.st_size) <= kMaxArchiveBytes;
    // Appending can throw when memory runs out. Catching it here lets the descriptor be closed
    // below.
    try {
        char buffer[65536];
        while (ok) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                // 0 is the end of the file and a success. A read error drops the text read so far,
                // because a partial text would look like a damaged archive.
                ok = n == 0;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
            // The file may have grown since fstat(), so the size taken there does not bound the
            // read.
            ok = text.size() <= kMaxArchiveBytes;
        }
    } catch (...) {
        ok = false;
    }
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return text;
}

// Leaves nothing under the file's own name on success. An empty path means that the rename failed
// and the file stays where it was; `failure` is written only in that case.
std::filesystem::path setArchiveAside(const std::filesystem::path& file, std::error_code* failure) {
    const std::filesystem::path aside = asideName(file);
    std::error_code error;
    std::filesystem::rename(file, aside, error);
    if (error) {
        if (failure != nullptr) {
            *failure = error;
        }
        return {};
    }
    keepAsidePrivate(aside);
    return aside;
}

// nullopt covers both a file that could not be read and a text that is not this archive. A caller
// that must tell them apart, or wants to salvage the text, calls the two steps itself.
std::optional<ArchiveDecoder> readKeyedArchive(const std::filesystem::path& file, std::string_view className,
                                               std::string_view rootKey) {
    std::optional<std::string> text = readKeyedArchiveText(file);
    if (!text) {
        return std::nullopt;
    }
    return parseKeyedArchive(*text, className, rootKey);
}

namespace {

// Builds the document event by event up to the first syntax error, so that a file cut short (or
// spoiled further on) gives everything before the damage. The objects on the way to the root's
// members, and a list among those members, keep what they held before the cut; any other value
// that was cut short is of no use and becomes null.
class PartialDocument : public nlohmann::json_sax<json> {
public:
    json document;
    bool rootMembersCut = false;

    bool null() override { return add(nullptr); }
    bool boolean(bool v) override { return add(v); }
    bool number_integer(number_integer_t v) override { return add(v); }
    bool number_unsigned(number_unsigned_t v) override { return add(v); }
    bool number_float(number_float_t v, const string_t&) override { return add(v); }
    bool string(string_t& v) override { return add(std::move(v)); }
    // JSON text holds no binary values.
    bool binary(binary_t&) override { return add(nullptr); }
    bool start_object(std::size_t) override { return open(json::object()); }
    // The parser reports a key before its value, so the key waits here until place() or open()
    // uses it.
    bool key(string_t& v) override {
        key_ = std::move(v);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        // The root's members still open: the cut may have taken some of them.
        rootMembersCut = open_.size() > 2 && keepsWhenCut(2);
        // Goes from the document inwards and nulls the first container not worth keeping, with all
        // inside it. It must stop there, as deeper frames now point to destroyed values. If the
        // text ends inside the second object of a list among the members, depths 0 to 3 stay and
        // depth 4 becomes null: the list holds the first object and a null.
        for (std::size_t depth = 0; depth < open_.size(); ++depth) {
            if (!keepsWhenCut(depth)) {
                *open_[depth].value = nullptr;
                break;
            }
        }
        open_.clear();
        return false;
    }

private:
    // A container whose end has not been read yet. The pointer leads into `document` and stays
    // valid while the frame is open, because the parent gets no further elements until this
    // container closes.
    struct Frame {
        json* value;
        bool inList;
        std::string key;  // under which it lies in its parent object
    };

    // Puts the value into the innermost open container, or makes it the document when none is
    // open, and returns where it now lies, so that open() can point to it.
    json* place(json v) {
        if (open_.empty()) {
            document = std::move(v);
            return &document;
        }
        json& parent = *open_.back().value;
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        // A key that occurs twice in one object keeps its later value.
        json& slot = parent[key_];
        slot = std::move(v);
        return &slot;
    }
    bool add(json v) {
        place(std::move(v));
        return true;
    }
    bool open(json container) {
        const bool inList = !open_.empty() && open_.back().value->is_array();
        // Copied now, because the keys inside the new container will overwrite key_, and
        // keepsWhenCut() needs the container's own key later.
        std::string key = inList ? std::string() : key_;
        json* value = place(std::move(container));
        open_.push_back({value, inList, std::move(key)});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
    // The document, its root object, the root's members, and a list among them.
    bool keepsWhenCut(std::size_t depth) const {
        const Frame& frame = open_[depth];
        switch (depth) {
            case 0:
                return frame.value->is_object();
            case 1:
                return !frame.inList && frame.key == "root";
            case 2:
                return !frame.inList && frame.key == "members";
            case 3:
                // A half-read list still has whole elements. A half-read object is dropped
                // instead, since its lost members would read as defaults and pass for real values.
                return !frame.inList && frame.value->is_array();
            default:
                return false;
        }
    }

    // The innermost container is last, and the index is the depth that keepsWhenCut() tests: 0 the
    // document, 1 the root, 2 its members.
    std::vector<Frame> open_;
    std::string key_;
};

// What reads of the text as a document, and its root object when the document is an archive's: the
// format must be there; the version and root key, which a cut may have taken, must match where they
// are. Null when it is not. `membersCut` tells whether the cut went through the root's members.
std::pair<std::shared_ptr<const json>, const json*> salvageRoot(std::string_view text, std::string_view rootKey,
                                                                bool* membersCut = nullptr) {
    // A number at the very end may have lost digits: leave it out.
    const std::size_t run = text.find_last_not_of("0123456789+-.eE") + 1;  // npos + 1 is 0
    // A text ending in 12 may have ended in 125, so the 12 goes and its key stays without a value.
    // The test of the first character spares a text ending in "true", whose last letter is also in
    // the set. A whole archive ends in a brace and a line break and is not touched.
    if (run < text.size() && (text[run] == '-' || (text[run] >= '0' && text[run] <= '9'))) {
        text = text.substr(0, run);
    }
    PartialDocument partial;
    try {
        // The result is not needed: false only says that the text broke off, and `partial` keeps
        // what came before.
        json::sax_parse(text.begin(), text.end(), &partial);
    } catch (...) {
        return {};
    }
    if (membersCut != nullptr) {
        *membersCut = partial.rootMembersCut;
    }
    // Moved to its final place before any lookup, because the root pointer returned below must
    // lead into this shared document.
    auto document = std::make_shared<const json>(std::move(partial.document));
    const json& d = *document;
    if (!d.is_object()) {
        return {};
    }
    const auto format = d.find("format");
    const auto version = d.find("version");
    const auto key = d.find("rootKey");
    const auto root = d.find("root");
    if (format == d.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormat ||
        (version != d.end() && (!version->is_number_integer() || *version != kVersion)) ||
        (key != d.end() && (!key->is_string() || key->get_ref<const std::string&>() != rootKey)) ||
        root == d.end()) {
        return {};
    }
    // The pointer is valid only while the document beside it is held.
    return {document, &*root};
}

}  // namespace

std::optional<ArchiveDecoder> salvageKeyedArchive(std::string_view text, std::string_view className,
                                                  std::string_view rootKey) {
    bool membersCut = false;
    auto [document, root] = salvageRoot(text, rootKey, &membersCut);
    if (root == nullptr) {
        return std::nullopt;
    }
    // fromJson() still refuses a root that was cut before its members began. An undamaged text
    // passes through here as well, with `membersCut` false.
    return ArchiveDecoder::fromJson(document, *root, className, std::make_shared<bool>(false), membersCut);
}

// Takes whatever strings the list still has. Other elements, such as a null left by the cut, are
// skipped where decodeStrings() would give up the list. The result is empty when the root, the
// class or the list does not fit.
std::vector<std::string> salvageKeyedStrings(std::string_view text, std::string_view className,
                                             std::string_view key, std::string_view rootKey) {
    std::vector<std::string> found;
    auto [document, root] = salvageRoot(text, rootKey);
    if (root == nullptr || !isObjectForm(*root) ||
        (*root)["class"].get_ref<const std::string&>() != className) {
        return found;
    }
    const json& members = (*root)["members"];
    const auto list = members.find(keyText(key));
    if (list == members.end() || !list->is_array()) {
        return found;
    }
    for (const json& element : *list) {
        if (element.is_string()) {
            found.push_back(element.get<std::string>());
        }
    }
    return found;
}

// Compares the bare errno number and ignores the category. Numbers not listed here fall back to
// the system's own message in brackets.
std::string writeFailureWords(std::error_code failure) {
    switch (failure.value()) {
        case ENOSPC:
            return "磁盘空间不足";
        case EDQUOT:
            return "超出磁盘配额";
        case EROFS:
            return "磁盘为只读";
        case EACCES:
        case EPERM:
            return "没有写入权限";
        case ENOENT:
        case ENOTDIR:
            return "文件夹不存在";
        default:
            return "写入出错(" + failure.message() + ")";
    }
}

std::string keyedArchiveText(const ArchiveEncoder& root, std::string_view rootKey) {
    // Sorted by key, the text has "format" first, then "root", "rootKey" and "version". A cut
    // inside the root thus takes the last two, which is why salvageRoot() accepts a document
    // without them.
    json document{{"format", kFormat},
                  {"version", kVersion},
                  {"rootKey", std::string(rootKey)},
                  {"root", root.toJson()}};
    // Invalid UTF-8 becomes the replacement character. By default dump() would throw on it, and
    // one bad string would keep the whole archive from being written.
    std::string text = document.dump(1, '\t', false, json::error_handler_t::replace);
    text.push_back('\n');
    return text;
}

namespace {

// The archive written to a temporary file, synced and renamed over `file`. With `aside`, the old
// file is first kept under a fresh set-aside name (a second name for it, so that the file's name
// never goes missing; moved when the file system has no such names), and that name is stored there.
bool writeArchive(const std::filesystem::path& file, const ArchiveEncoder& root, std::string_view rootKey,
                  std::error_code* failure, ArchiveSync sync, std::filesystem::path* aside) {
    const bool waitForDisk = sync == ArchiveSync::WaitForDisk;
    const auto fail = [failure](int number) {
        if (failure != nullptr) {
            *failure = std::error_code(number, std::generic_category());
        }
        return false;
    };
    std::string text;
    // The text is built before the disk is touched, so a failure here leaves no temporary file
    // behind.
    try {
        text = keyedArchiveText(root, rootKey);
    } catch (...) {
        return fail(ENOMEM);
    }

    // The temporary file must lie in the archive's own folder, because rename() does not work
    // across file systems. A bare file name has no parent path and means the current folder.
    std::filesystem::path folder =
        file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    // A unique temporary name per write: concurrent writers of one file never share a temporary.
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(errno);
    }
    // mkostemp() has by now replaced the X characters in `pattern` with the real name.
    std::filesystem::path temporary(pattern);
    // The mode is set before the first byte is written, and the data is synced before the rename;
    // otherwise a power cut could leave the new name on an incomplete file. The chain stops at the
    // first failure, so errno belongs to that step.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && (!waitForDisk || ::fsync(fd) == 0);
    int error = ok ? 0 : errno;
    // errno was saved above because close() may change it. close() can itself report a late write
    // error, which counts only when nothing failed before.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && keyed_archive_detail::beforeRename != nullptr) {
        keyed_archive_detail::beforeRename(temporary);
    }
    bool moved = false;  // the old file left its name for the set-aside one
    if (ok && aside != nullptr) {
        *aside = asideName(file);
        // A hard link leaves the archive under its old name throughout. In the fallback that name
        // is missing until the rename below. When there is no old file, both calls fail and
        // nothing is written.
        if (::link(file.c_str(), aside->c_str()) != 0) {
            moved = ::rename(file.c_str(), aside->c_str()) == 0;
            ok = moved;
            error = ok ? 0 : errno;
        }
    }
    // Replaces the old file in one step, so a reader opens either the whole old archive or the
    // whole new one.
    if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) {
        ok = false;
        // Saved before the undo steps below, which may change errno.
        error = errno;
        // The damaged file goes back under its name, or loses its second one.
        if (moved) {
            ::rename(aside->c_str(), file.c_str());
        } else if (aside != nullptr) {
            ::unlink(aside->c_str());
        }
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        // An empty set-aside path is how replaceDamagedArchive() tells its caller that the
        // replacement failed.
        if (aside != nullptr) {
            aside->clear();
        }
        return fail(error);
    }
    // Not done earlier, because a linked set-aside name is the same file as the archive until the
    // rename; a write that then failed would have changed the mode of the file left in place.
    if (aside != nullptr) {
        keepAsidePrivate(*aside);
    }
    // Comes last, so that one sync covers the set-aside name as well as the new file's.
    if (waitForDisk) {
        syncFolder(folder);
    }
    return true;
}

}  // namespace

// Keeps no copy: the old content loses this name as soon as the new file takes it.
bool writeKeyedArchive(const std::filesystem::path& file, const ArchiveEncoder& root,
                       std::string_view rootKey, std::error_code* failure, ArchiveSync sync) {
    return writeArchive(file, root, rootKey, failure, sync, nullptr);
}

std::filesystem::path replaceDamagedArchive(const std::filesystem::path& file, const ArchiveEncoder& root,
                                            std::string_view rootKey, std::error_code* failure) {
    std::filesystem::path aside;
    // The result can be ignored, because a failed write clears `aside`: a path that is not empty
    // means that the new archive is in place and the old one is kept there.
    writeArchive(file, root, rootKey, failure, ArchiveSync::WaitForDisk, &aside);
    return aside;
}
