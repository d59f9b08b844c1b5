/*
 * Keeps the client's records as keyed archive files in a per-broker folder tree and reads them
 * back. initloginInfo() fixes the broker folder and most file paths, initWithtoken() the
 * account-specific ones; a save or load whose path is still absent has no effect. Saves go through
 * save() or saveSettings() under one process-wide lock, except the code tables, which a worker
 * thread writes. Loads are plain reads, reads that count only on the day of the save, or settings
 * reads that salvage a damaged file and move it aside through setAside(). Proxy passwords travel
 * separately through a ProxyPasswordStore.
 */
#include "config/localCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>

#include "config/Archiving.h"
#include "platform/CredentialStore.h"
#include "platform/UserFolders.h"

namespace {

constexpr std::string_view kCacheRoot = "/Library/Caches/zarivid";
constexpr std::string_view kTradeData = "/T0002/wtdata";
constexpr std::string_view kQuoteData = "/T0002/hqdata";
constexpr std::string_view kInfoData = "/T0002/zxdata";
// The broker folder's name when there is no broker configuration.
constexpr std::string_view kNoBroker = "RUV";

// Saves of one file can come from two threads (the fastest-site searches save from their
// collectors): each save takes its snapshot and writes under this lock, so the last one to take
// it leaves its version whole.
std::mutex& saveMutex() {
    static std::mutex mutex;
    return mutex;
}

// Encodes and writes without locking: save() calls it with the save lock held, and the code
// tables' writes already run one after the other. A date key adds the date to the archive, not to
// the record, so the record can stay const; an empty key writes no date.
template <class Record>
std::error_code write(const std::string& path, const Record& record, std::string_view rootKey,
                      std::string_view savedateKey, localCache::Date now) {
    ArchiveEncoder coder = archiveOf(record);
    if (!savedateKey.empty()) {
        coder.encodeDate(savedateKey, now);
    }
    std::error_code failure;
    writeKeyedArchive(path, coder, rootKey, &failure);
    return failure;
}

// An absent path or a null record writes nothing and returns no error, just like a finished save.
// The record is encoded inside the lock, so that no other save can slip in between the snapshot
// and its write.
template <class Record>
std::error_code save(const OptionalText& path, const Record* record, std::string_view rootKey,
                     std::string_view savedateKey = {}, localCache::Date now = {}) {
    if (!path || record == nullptr) {
        return {};
    }
    std::lock_guard<std::mutex> lock(saveMutex());
    return write(*path, *record, rootKey, savedateKey, now);
}

// The code tables' write on its worker thread. One for the whole process: a cache made afresh (after
// a logout) must still find the tables that an earlier one is writing. Only this writes that file,
// one write after the other, so it leaves the other files' save lock alone: a settings save on the
// main thread never waits for the tables.
class CodeTableWrite {
public:
    static CodeTableWrite& shared() {
        static CodeTableWrite instance;
        return instance;
    }
    ~CodeTableWrite() { wait(); }

    // At most one write is pending. A second start() blocks its caller until the first has ended,
    // with the mutex held throughout, so the work must never call start() or wait() itself: it
    // would deadlock.
    void start(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_.valid()) {
            pending_.wait();
        }
        try {
            pending_ = std::async(std::launch::async, work);
        } catch (const std::system_error&) {
            // No thread to be had: write here and now rather than not at all.
            pending_ = {};
            work();
        }
    }
    void wait() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_.valid()) {
            pending_.wait();
            pending_ = {};
        }
    }

private:
    CodeTableWrite() = default;
    std::mutex mutex_;
    std::future<void> pending_;
};

template <class Record>
std::optional<Record> load(const OptionalText& path, std::string_view rootKey) {
    if (!path) {
        return std::nullopt;
    }
    return recordFromArchive<Record>(readKeyedArchive(*path, Record::kArchiveClass, rootKey));
}

// The folder keeps personal data: nobody but the user may look into it, whatever it was before.
void keepPrivate(const std::filesystem::path& folder) {
    struct stat info {};
    // lstat() does not follow links, so a symbolic link is no directory here and is left alone.
    // Only a folder of the user's own with group or other bits set is changed, and the owner's
    // bits stay as they were: 0755 becomes 0700, 0550 becomes 0500.
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 077) != 0 &&
        info.st_uid == ::geteuid()) {
        ::chmod(folder.c_str(), info.st_mode & 0700);
    }
}

bool deleteFile(const OptionalText& path) {
    if (!path) {
        return false;
    }
    std::error_code ec;
    std::filesystem::remove(*path, ec);
    // Success means that the file is gone, not that this call removed it: remove() sets no error
    // for a missing file. symlink_status() looks at the entry itself, so a link without a target
    // still counts as there.
    return !ec && !std::filesystem::exists(std::filesystem::symlink_status(*path, ec));
}

template <class Record>
OptionalList<Record> deepCopies(const OptionalList<Record>& list) {
    // An empty list comes back absent, so the loaders that copy through here never hand an empty
    // list to the caller.
    if (!list || list->empty()) {
        return std::nullopt;
    }
    std::vector<Record> copies;
    copies.reserve(list->size());
    for (const Record& record : *list) {
        copies.push_back(record.deepcopy());
    }
    return copies;
}

}  // namespace

// The broker code goes into the key unescaped, unlike in folder names. setProxyPassword() builds
// the same key, for example "httpproxy/RUV" without a broker; if the two differed, stored
// passwords would not be found.
std::optional<SecretText> PlatformProxyPasswordStore::proxyPassword(std::string_view qsjc) {
    return store_.lookup("httpproxy/" + std::string(qsjc));
}

bool PlatformProxyPasswordStore::setProxyPassword(std::string_view qsjc, std::string_view password) {
    return store_.store("httpproxy/" + std::string(qsjc), password);
}

std::error_code PlatformProxyPasswordStore::lastFailure() {
    return store_.lastFailure();
}

std::string PlatformProxyPasswordStore::whereKept() {
    return store_.whereKept();
}

std::filesystem::path localCache::baseFolder() {
    return applicationSupportFolder() / "hvmb_macosx";
}

// Bytes other than ASCII letters, digits, '_' and '-' become '%' and two hex digits, so "a/b"
// gives "a%2Fb" and ".." gives "%2E%2E"; no result can name a parent folder or add a level. '%' is
// escaped as well, so different texts give different results. Empty text stays empty, which
// callers must handle.
std::string localCache::safeNamePart(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string safe;
    safe.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            byte == '_' || byte == '-') {
            safe.push_back(c);
        } else {
            safe.push_back('%');
            safe.push_back(kHex[byte >> 4]);
            safe.push_back(kHex[byte & 0x0F]);
        }
    }
    return safe;
}

// A store passed in is borrowed and must outlive the cache; with null the cache makes and owns
// one. The clock supplies both the save dates and the "today" they are compared with, so a
// substitute clock governs both.
localCache::localCache(ProxyPasswordStore* passwords, Clock clock)
    : passwords_(passwords), clock_(std::move(clock)) {
    if (passwords_ == nullptr) {
        ownPasswords_ = std::make_unique<PlatformProxyPasswordStore>();
        passwords_ = ownPasswords_.get();
    }
    if (!clock_) {
        clock_ = [] { return std::chrono::system_clock::now(); };
    }
}

localCache::~localCache() {
    waitForSaves();
}

std::string localCache::filePath(std::string_view subFolder, std::string_view name) const {
    std::string path = baseFolder().string();
    path += kCacheRoot;
    path += '/';
    path += brokerFolder_;
    path += subFolder;
    path += '/';
    path += name;
    return path;
}

// Run this first, and again when the broker changes. It sets the code, then the folder name that
// filePath() uses, then the folders, then the paths. The account-specific paths are not touched,
// so initWithtoken() has to follow to move them to the new broker.
void localCache::initloginInfo(const OptionalText& qsjc) {
    // An empty short code would put the broker's files into the cache root itself.
    m_qsjc_ = qsjc && !qsjc->empty() ? *qsjc : std::string(kNoBroker);
    brokerFolder_ = safeNamePart(*m_qsjc_);

    const std::filesystem::path base = baseFolder();
    // kCacheRoot starts with a slash. The path operator/ would take it as absolute and drop the
    // base, hence the joining as text.
    const std::filesystem::path broker = base.string() + std::string(kCacheRoot) + "/" + brokerFolder_;
    makeUserFolders(base);
    for (const char* sub : {"/T0002/wtdata", "/T0002/hqdata", "/T0002/zxdata", "/T0002/wtcache",
                            "/T0002/hqcache", "/T0002/zxcache"}) {
        makeUserFolders(broker.string() + sub);
    }
    // The folders may exist from earlier with wider permissions, so the chain is narrowed after it
    // has been made. The three cache folders are not listed, but they lie under T0002, which is.
    for (const std::filesystem::path& folder :
         {base, base / "Library", base / "Library" / "Caches", broker.parent_path(), broker, broker / "T0002",
          broker / "T0002" / "wtdata", broker / "T0002" / "hqdata", broker / "T0002" / "zxdata"}) {
        keepPrivate(folder);
    }

    logincachefile_ = filePath(kTradeData, "login.arch");
    scinfocachefile_ = filePath(kTradeData, "scinfo.arch");
    multilogincachefile_ = filePath(kTradeData, "multilogin.arch");
    localjysitecachefile_ = filePath(kTradeData, "localjysite.arch");
    localhqsitecachefile_ = filePath(kQuoteData, "localhqsite.arch");
    localhqparamcachefile_ = filePath(kQuoteData, "hqparam.arch");
    locallltjcachefile_ = filePath(kQuoteData, "datalitj.arch");
    localzxlinkcachefile_ = filePath(kInfoData, "zxlinks.arch");
    gpdmlcachefile_ = filePath(kQuoteData, "gpdml.arch");
    versionparamcachefile_ = filePath(kQuoteData, "versionparam.arch");
    styleparamcachefile_ = filePath(kQuoteData, "styleparam.arch");
    gridcellparamcachefile_ = filePath(kQuoteData, "gridcellparam.arch");
    httpproxyinfoparamcachefile_ = filePath(kQuoteData, "httpproxyparam.arch");
}

void localCache::initWithtoken(std::string_view token) {
    // The token carries the fund account of a server reply.
    const std::string prefix = safeNamePart(token);
    gddmcachefile_ = filePath(kTradeData, prefix + "gddm.arch");
    yhxxcachefile_ = filePath(kTradeData, prefix + "yhxx.arch");
    jjxxcachefile_ = filePath(kTradeData, prefix + "jjxx.arch");
    lcxxcachefile_ = filePath(kTradeData, prefix + "lcxx.arch");
    localjyparamcachefile_ = filePath(kTradeData, prefix + "jyparam.arch");
}

// Compares local calendar days, not elapsed time: saved at 23:59 and read at 00:01 is already
// stale, saved at 00:01 and read at 23:59 the same day is not. A missing date counts as stale, and
// so does one on a later day.
bool localCache::isToday(const std::optional<Date>& savedate) const {
    if (!savedate) {
        return false;
    }
    const auto day = [](Date date) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
        std::tm local{};
        ::localtime_r(&seconds, &local);
        char text[16];
        std::strftime(text, sizeof text, "%Y%m%d", &local);
        return std::string(text);
    };
    return day(*savedate) == day(clock_());
}

// Settings go through saveSettings() rather than save(), because a damaged file that could not be
// moved aside must not be overwritten. Here the record is encoded before the lock is taken.
std::error_code localCache::SaveLoginInfo(const LoginInfo* info) {
    return info == nullptr ? std::error_code()
                           : saveSettings(logincachefile_, archiveOf(*info), "ClientLoginInfo");
}

std::error_code localCache::SaveMultiloginInfo(const MultizhLogininfo* info) {
    return info == nullptr ? std::error_code()
                           : saveSettings(multilogincachefile_, archiveOf(*info), "ClientMultizhLogininfo");
}

void localCache::SaveScInfo(const ScInfo* info) {
    save(scinfocachefile_, info, "ClientScInfo", "ScInfosavedate", clock_());
}

std::error_code localCache::SaveLocalJySite(const TradeSiteInfo* info) {
    return save(localjysitecachefile_, info, "ClientTradeSiteInfo");
}

std::error_code localCache::SaveLocalHqSite(const TradeSiteInfo* info) {
    return save(localhqsitecachefile_, info, "ClientHqSiteInfo");
}

std::error_code localCache::SaveHqParamInfo(const HqParamInfo* info) {
    return info == nullptr ? std::error_code()
                           : saveSettings(localhqparamcachefile_, archiveOf(*info), "ClientHqParamInfo");
}

// Unlike the other dated saves, this one changes the caller's record: the date is set in it, and
// no separate date key is passed on.
void localCache::SaveDataLltjInfo(DataLitj* info) {
    if (info != nullptr) {
        info->setSavedate(clock_());
    }
    save(locallltjcachefile_, static_cast<const DataLitj*>(info), "ClientDataLitj");
}

void localCache::SaveZxLinkInfo(const ZxLinkInfo* info) {
    save(localzxlinkcachefile_, info, "ClientZxLinkInfo");
}

void localCache::SaveGpdml(const GpdmlInfo* info) {
    if (!gpdmlcachefile_ || info == nullptr) {
        return;
    }
    // What was read ahead is older than these.
    gpdmlRead_ = {};
    // The worker gets its own copy of the tables, the path and the time by value, and no pointer
    // to the cache, so the caller may change its tables at once. The shared pointer keeps copies
    // of the std::function cheap.
    auto tables = std::make_shared<const GpdmlInfo>(*info);
    CodeTableWrite::shared().start([path = *gpdmlcachefile_, tables, now = clock_()] {
        try {
            write(path, *tables, "ClientGpdmlinfo", GpdmlInfo::kSavedateKey, now);
        } catch (...) {
            // Out of memory while encoding: the next start-up asks for the tables again.
        }
    });
}

void localCache::waitForSaves() {
    CodeTableWrite::shared().wait();
}

// Starts reading the code tables ahead of loadGpdml(), which picks up the result. One read at a
// time: while one is held, a further call does nothing, even for another broker, and loadGpdml()
// then discards it by its path.
void localCache::prefetchGpdml() {
    if (!gpdmlcachefile_ || gpdmlRead_.valid()) {
        return;
    }
    auto read = [path = *gpdmlcachefile_]() -> std::optional<GpdmlInfo> {
        try {
            // Without this the read could overtake a write still under way and return the older
            // tables.
            waitForSaves();
            return load<GpdmlInfo>(path, "ClientGpdmlinfo");
        } catch (...) {
            return std::nullopt;  // out of memory: the start-up asks for the tables
        }
    };
    try {
        gpdmlRead_ = std::async(std::launch::async, read);
        gpdmlReadPath_ = *gpdmlcachefile_;
    } catch (const std::system_error&) {
        // No thread to be had: loadGpdml reads the file when it is needed.
    }
}

void localCache::SaveVersionParam(const VersionParam* info) {
    save(versionparamcachefile_, info, "ClientVersioninfo");
}

void localCache::SaveStyleParam(const StyleParams* info) {
    save(styleparamcachefile_, info, "ClientStyleinfo");
}

void localCache::SaveGridCellInfo(const gridCellInfoForCache* info) {
    if (info != nullptr) {
        saveSettings(gridcellparamcachefile_, archiveOf(*info), "ClientGridCellInfo");
    }
}

std::error_code localCache::SaveHttpProxyInfo(const HttpProxyInfo* info) {
    if (info == nullptr || !httpproxyinfoparamcachefile_) {
        return {};
    }
    std::error_code failure;
    // Both steps are tried even if the first fails: the password goes to the store, then the
    // record to its file. When both fail, the store's error is the one returned. A missing
    // password is stored as the empty text.
    if (!passwords_->setProxyPassword(m_qsjc_.value_or(""), info->httpProxyPassword().value_or(""))) {
        failure = passwords_->lastFailure();
    }
    const std::error_code archived = save(httpproxyinfoparamcachefile_, info, "HttpProxyInfoCache");
    return failure ? failure : archived;
}

std::string localCache::proxyPasswordWhereKept() {
    return "代理密码" + passwords_->whereKept() + "。";
}

void localCache::SaveGddm(const GdInfo* info) {
    save(gddmcachefile_, info, "ClientGdinfo", "GdInfosavedate", clock_());
}

void localCache::SaveYhxx(const YhxxInfo* info) {
    save(yhxxcachefile_, info, "ClientYhInfo", "YhxxInfosavedate", clock_());
}

void localCache::SaveJjxx(const JjInfo* info) {
    save(jjxxcachefile_, info, "ClientJjInfo", "JjInfosavedate", clock_());
}

// Same record class as SaveJjxx(), hence the same date key; the file and the root key keep the two
// apart.
void localCache::SaveLcxx(const JjInfo* info) {
    save(lcxxcachefile_, info, "ClientLcInfo", "JjInfosavedate", clock_());
}

std::error_code localCache::SaveJyParamInfo(const JyParamInfo* info) {
    return save(localjyparamcachefile_, info, "ClientJyParamInfo");
}

namespace {

// A settings file as it reads: the root object when the file is an archive of the class (as far as
// it reads when the file is damaged), and whether there is a file at all (a file that is there but
// is no such archive is damaged).
struct SettingsFile {
    std::optional<ArchiveDecoder> root;
    bool present = false;
    bool damaged = false;  // there, and not an archive that reads whole
};

// Three outcomes: an archive that reads whole, a file of which at most a part is salvaged, and no
// text at all. In the last case a file that exists counts as damaged, so the loaders set it aside,
// while a missing one does not. The root can be absent in the second case too.
SettingsFile readSettings(const std::string& path, std::string_view className, std::string_view rootKey) {
    if (std::optional<std::string> text = readKeyedArchiveText(path)) {
        if (std::optional<ArchiveDecoder> root = parseKeyedArchive(*text, className, rootKey)) {
            return {std::move(root), true, false};
        }
        return {salvageKeyedArchive(*text, className, rootKey), true, true};
    }
    // There but not readable as a file (no permission, a folder): still the user's.
    std::error_code error;
    const bool present = std::filesystem::exists(std::filesystem::symlink_status(path, error));
    return {std::nullopt, present, present};
}

// What still reads of a settings file that did not read whole (one cut short, too).
std::optional<ArchiveDecoder> salvageSettings(const std::string& path, std::string_view className,
                                              std::string_view rootKey) {
    std::optional<std::string> text = readKeyedArchiveText(path);
    return text ? salvageKeyedArchive(*text, className, rootKey) : std::nullopt;
}

}  // namespace

// With a replacement, the damaged file is moved aside and the replacement takes its place; without
// one, it is only moved. An empty result means that the damaged file is still there: its path goes
// into damagedInPlace_, so that the next saveSettings() tries again instead of writing over it.
// The note is recorded either way, with any failure.
void localCache::setAside(SetAside::Kind kind, const std::string& path, std::size_t kept, std::size_t lost,
                          const ArchiveEncoder* replacement, std::string_view rootKey) {
    SetAside note{kind, path, {}, kept, lost, {}};
    std::lock_guard<std::mutex> lock(saveMutex());
    note.aside = replacement != nullptr ? replaceDamagedArchive(path, *replacement, rootKey, &note.failure)
                                        : setArchiveAside(path, &note.failure);
    std::erase(damagedInPlace_, path);
    if (note.aside.empty()) {
        damagedInPlace_.push_back(path);
    }
    setAsides_.push_back(std::move(note));
}

std::error_code localCache::saveSettings(const OptionalText& path, const ArchiveEncoder& coder,
                                         std::string_view rootKey) {
    if (!path) {
        return {};
    }
    std::lock_guard<std::mutex> lock(saveMutex());
    std::error_code failure;
    // Normal case: write straight to the file. A path in damagedInPlace_ leaves the list only once
    // its damaged file has been moved; until then each save goes the other way.
    if (std::find(damagedInPlace_.begin(), damagedInPlace_.end(), *path) == damagedInPlace_.end()) {
        writeKeyedArchive(*path, coder, rootKey, &failure);
    } else if (!replaceDamagedArchive(*path, coder, rootKey, &failure).empty()) {
        std::erase(damagedInPlace_, *path);
    }
    return failure;
}

// Reads strictly first, and salvages member by member only if that fails. What was salvaged is
// written back as the replacement; if nothing was, the file is just moved aside and the caller
// gets no record, as for a missing file.
std::optional<LoginInfo> localCache::loadLoginInfo() {
    constexpr std::string_view kRootKey = "ClientLoginInfo";
    if (!logincachefile_) {
        return std::nullopt;
    }
    SettingsFile file = readSettings(*logincachefile_, LoginInfo::kArchiveClass, kRootKey);
    // A file read only in part is damaged even where each member it still holds reads.
    std::optional<LoginInfo> info =
        file.damaged ? std::nullopt : recordFromArchive<LoginInfo>(std::move(file.root));
    if (info || !file.present) {
        return info;
    }
    std::size_t unread = 0;
    // The file is read again, since the strict attempt may have used up the first decoder.
    if (std::optional<ArchiveDecoder> root =
            salvageSettings(*logincachefile_, LoginInfo::kArchiveClass, kRootKey)) {
        info = LoginInfo::salvageWithCoder(*root, unread);
    }
    const std::size_t kept = info ? LoginInfo::kArchivedMembers - unread : 0;
    const std::optional<ArchiveEncoder> coder = info ? std::optional(archiveOf(*info)) : std::nullopt;
    setAside(SetAside::Kind::LastLogin, *logincachefile_, kept, unread, coder ? &*coder : nullptr, kRootKey);
    return info;
}

std::optional<HqParamInfo> localCache::loadHqParamInfo(const HqParamInfo& defaults) {
    constexpr std::string_view kRootKey = "ClientHqParamInfo";
    if (!localhqparamcachefile_) {
        return std::nullopt;
    }
    SettingsFile file = readSettings(*localhqparamcachefile_, HqParamInfo::kArchiveClass, kRootKey);
    std::optional<HqParamInfo> info;
    std::size_t unread = 0;
    if (file.root) {
        info = HqParamInfo::salvageWithCoder(*file.root, defaults, unread);
        if (file.root->salvaged() && unread == HqParamInfo::kArchivedMembers) {
            info.reset();  // cut before its first member: as unreadable as no archive
            unread = 0;
        }
    }
    // Even a file that lost no countable member is replaced when it did not read whole, since the
    // next load would find it damaged again.
    if (file.present && (!info || unread > 0 || file.damaged)) {
        // Moved aside only once what was kept of it is written, so that nothing of it is lost.
        const std::size_t kept = info ? HqParamInfo::kArchivedMembers - unread : 0;
        const std::optional<ArchiveEncoder> coder = info ? std::optional(archiveOf(*info)) : std::nullopt;
        setAside(SetAside::Kind::QuoteParams, *localhqparamcachefile_, kept, unread,
                 coder ? &*coder : nullptr, kRootKey);
    }
    return info ? std::optional<HqParamInfo>(info->deepcopy()) : std::nullopt;
}

std::optional<DataLitj> localCache::loadDataLltjInfo() {
    // No day test here: the record is returned whatever its age, and the copy is given the current
    // time.
    std::optional<DataLitj> info = load<DataLitj>(locallltjcachefile_, "ClientDataLitj");
    return info ? std::optional<DataLitj>(info->deepcopy(clock_())) : std::nullopt;
}

std::optional<StyleParams> localCache::loadStyleParam() {
    return load<StyleParams>(styleparamcachefile_, "ClientStyleinfo");
}

std::optional<HttpProxyInfo> localCache::loadHttpProxyInfo() {
    std::optional<HttpProxyInfo> info =
        load<HttpProxyInfo>(httpproxyinfoparamcachefile_, "HttpProxyInfoCache");
    if (!info) {
        return std::nullopt;
    }
    const std::string qsjc = m_qsjc_.value_or("");
    const SecretText legacy(info->httpProxyPassword().value_or(""));
    // A password in the file wins over the store and is returned even when the store refuses it;
    // the file then stays as it is and the move is tried again at the next load. Otherwise the
    // store is asked, and no entry there gives an empty password.
    if (!legacy.empty()) {
        // An older file kept the password in clear: move it out, and rewrite the file only once a
        // store that outlives the run holds it, so that nothing is lost.
        if (passwords_->setProxyPassword(qsjc, legacy.view())) {
            save(httpproxyinfoparamcachefile_, &*info, "HttpProxyInfoCache");
        }
        return info;
    }
    const std::optional<SecretText> kept = passwords_->proxyPassword(qsjc);
    info->setHttpProxyPassword(kept ? std::string(kept->view()) : std::string());
    return info;
}

std::optional<JyParamInfo> localCache::loadJyParamInfo() {
    return load<JyParamInfo>(localjyparamcachefile_, "ClientJyParamInfo");
}

namespace {

// The flag and index as archived; the servers replaced by copies of the archived ones.
bool loadSites(const OptionalText& path, std::string_view rootKey, TradeSiteInfo& info) {
    std::optional<TradeSiteInfo> archived = load<TradeSiteInfo>(path, rootKey);
    // The caller's record is changed only after the archive has been read, so a failed load leaves
    // its servers in place.
    if (!archived) {
        return false;
    }
    info.setBfindbest(archived->bfindbest());
    info.setNlastindex(archived->nlastindex());
    info.setTradesites(deepCopies(archived->tradesites()));
    return true;
}

}  // namespace

bool localCache::loadLocalJySite(TradeSiteInfo& info) {
    return loadSites(localjysitecachefile_, "ClientTradeSiteInfo", info);
}

bool localCache::loadLocalHqSite(TradeSiteInfo& info) {
    return loadSites(localhqsitecachefile_, "ClientHqSiteInfo", info);
}

// Sound and damaged files are both read entry by entry. If 6 columns read and 2 do not, a file
// with the 6 replaces the damaged one and the load succeeds. If none is left, the file is only
// moved aside and the result is false.
bool localCache::loadGridcCellInfo(gridCellInfoForCache& info) {
    constexpr std::string_view kRootKey = "ClientGridCellInfo";
    if (!gridcellparamcachefile_) {
        return false;
    }
    SettingsFile file = readSettings(*gridcellparamcachefile_, gridCellInfoForCache::kArchiveClass, kRootKey);
    std::optional<gridCellInfoForCache> archived;
    std::size_t dropped = 0;
    if (file.root) {
        archived = gridCellInfoForCache::salvageWithCoder(*file.root, dropped);
        if (file.root->failed()) {
            archived.reset();  // the column list itself is not a list
        }
    }
    // A whole file with an empty list skips this block: that load returns true and leaves the
    // caller's list absent.
    if (file.present && (!archived || dropped > 0 || file.damaged)) {
        const std::size_t kept =
            archived && archived->gridCellInfoArray() ? archived->gridCellInfoArray()->size() : 0;
        if (kept == 0) {
            // Nothing of the layout left: the configured columns serve, as without a file.
            archived.reset();
        }
        const std::optional<ArchiveEncoder> coder =
            archived ? std::optional(archiveOf(*archived)) : std::nullopt;
        setAside(SetAside::Kind::ListColumns, *gridcellparamcachefile_, kept, dropped,
                 coder ? &*coder : nullptr, kRootKey);
    }
    if (!archived) {
        return false;
    }
    info.setGridCellInfoArray(deepCopies(archived->gridCellInfoArray()));
    return true;
}

// Strict first, then account by account. The caller's record is not touched until there is one to
// copy from, so false leaves its list as it was.
bool localCache::loadMultiloginInfo(MultizhLogininfo& info) {
    constexpr std::string_view kRootKey = "ClientMultizhLogininfo";
    if (!multilogincachefile_) {
        return false;
    }
    SettingsFile file = readSettings(*multilogincachefile_, MultizhLogininfo::kArchiveClass, kRootKey);
    std::optional<MultizhLogininfo> archived =
        file.damaged ? std::nullopt : recordFromArchive<MultizhLogininfo>(std::move(file.root));
    if (!archived && file.present) {
        std::size_t dropped = 0;
        if (std::optional<ArchiveDecoder> root =
                salvageSettings(*multilogincachefile_, MultizhLogininfo::kArchiveClass, kRootKey)) {
            archived = MultizhLogininfo::salvageWithCoder(*root, dropped);
            if (root->failed()) {
                archived.reset();  // the account list itself is not a list
            }
        }
        const std::size_t kept = archived && archived->zhinfos() ? archived->zhinfos()->size() : 0;
        // A salvaged record without accounts counts as nothing: no replacement is written and the
        // load returns false.
        if (kept == 0) {
            archived.reset();
        }
        const std::optional<ArchiveEncoder> coder =
            archived ? std::optional(archiveOf(*archived)) : std::nullopt;
        setAside(SetAside::Kind::RememberedLogins, *multilogincachefile_, kept, dropped,
                 coder ? &*coder : nullptr, kRootKey);
    }
    if (!archived) {
        return false;
    }
    info.releasezhinfos();
    info.setZhinfos(deepCopies(archived->zhinfos()));
    return true;
}

bool localCache::loadZxLinkInfo(ZxLinkInfo& info) {
    std::optional<ZxLinkInfo> archived = load<ZxLinkInfo>(localzxlinkcachefile_, "ClientZxLinkInfo");
    if (!archived) {
        return false;
    }
    info.releaselinks();
    if (archived->mainlink()) {
        info.setMainlink(archived->mainlink()->deepcopy());
    }
    info.setLinkItems(deepCopies(archived->linkItems()));
    return true;
}

bool localCache::loadGpdml(GpdmlInfo& info) {
    waitForSaves();
    std::optional<GpdmlInfo> archived;
    // The read made ahead serves only if it was for the path in use now; get() waits for it if
    // need be. After a change of broker it is thrown away and the file is read here.
    if (gpdmlRead_.valid() && gpdmlcachefile_ && *gpdmlcachefile_ == gpdmlReadPath_) {
        archived = gpdmlRead_.get();
    } else {
        gpdmlRead_ = {};
        archived = load<GpdmlInfo>(gpdmlcachefile_, "ClientGpdmlinfo");
    }
    if (!archived || !isToday(archived->savedate())) {
        return false;
    }
    // Both tables are cleared first, so one that the archive lacks or holds empty ends up absent
    // rather than stale. The others are moved, not copied, as the archived record ends with this
    // call.
    info.setSzGPArray(std::nullopt);
    info.setShGPArray(std::nullopt);
    if (archived->szGPArray() && !archived->szGPArray()->empty()) {
        info.setSzGPArray(std::move(archived->szGPArray()));
    }
    if (archived->shGPArray() && !archived->shGPArray()->empty()) {
        info.setShGPArray(std::move(archived->shGPArray()));
    }
    return true;
}

bool localCache::loadGddm(GdInfo& info) {
    std::optional<GdInfo> archived = load<GdInfo>(gddmcachefile_, "ClientGdinfo");
    // The file must be today's; otherwise the caller's record keeps what it had and the result is
    // false, as for a missing file.
    if (!archived || !isToday(archived->savedate())) {
        return false;
    }
    // The caller chooses the main accounts again; none may refer to the old entries.
    info.releasegdmxs();
    info.setGddms(deepCopies(archived->gddms()));
    return true;
}

bool localCache::loadYhxx(YhxxInfo& info) {
    std::optional<YhxxInfo> archived = load<YhxxInfo>(yhxxcachefile_, "ClientYhInfo");
    if (!archived || !isToday(archived->savedate())) {
        return false;
    }
    if (info.yhmxs()) {
        info.releaseyhmxs();
    }
    info.setYhmxs(deepCopies(archived->yhmxs()));
    return true;
}

namespace {

// Rebuilds the look-ups, status lists and counts while copying the lists in.
void fillJjInfo(JjInfo& info, const JjInfo& archived) {
    // Emptied first, because the entries below are added one at a time rather than set as a list.
    info.releasejjinfos();
    if (archived.jjgsinfo() && !archived.jjgsinfo()->empty()) {
        for (const JjgsInfo& company : *archived.jjgsinfo()) {
            info.addJjgs(company.deepcopy());
        }
    }
    if (archived.jjzhinfo() && !archived.jjzhinfo()->empty()) {
        for (const JjZhInfo& account : *archived.jjzhinfo()) {
            info.addJjzh(account.deepcopy());
        }
    }
    if (archived.jjdminfo() && !archived.jjdminfo()->empty()) {
        for (const JjdmInfo& fund : *archived.jjdminfo()) {
            info.addJjdm(fund.deepcopy());
        }
    }
}

}  // namespace

bool localCache::loadJj(const OptionalText& path, std::string_view rootKey, JjInfo& info) const {
    std::optional<JjInfo> archived = load<JjInfo>(path, rootKey);
    if (!archived || !isToday(archived->savedate())) {
        return false;
    }
    fillJjInfo(info, *archived);
    return true;
}

bool localCache::loadJjxx(JjInfo& info) {
    return loadJj(jjxxcachefile_, "ClientJjInfo", info);
}

bool localCache::loadLcxx(JjInfo& info) {
    return loadJj(lcxxcachefile_, "ClientLcInfo", info);
}

bool localCache::loadScInfo(ScInfo& info) {
    std::optional<ScInfo> archived = load<ScInfo>(scinfocachefile_, "ClientScInfo");
    if (!archived || !isToday(archived->savedate())) {
        return false;
    }
    info.releasescinfos();
    // An archive without entries still returns true, but the flag is then not set here, and the
    // list stays as releasescinfos() left it.
    if (archived->m_scinfos() && !archived->m_scinfos()->empty()) {
        info.setM_scinfos(deepCopies(archived->m_scinfos()));
        info.setM_bHasSCStruc(true);
    }
    return true;
}

bool localCache::loadVersionParam(VersionParam& info) {
    std::optional<VersionParam> archived = load<VersionParam>(versionparamcachefile_, "ClientVersioninfo");
    if (!archived) {
        return false;
    }
    // The whole record is replaced, and its age does not matter: no day test is made.
    info = archived->deepcopy();
    return true;
}

// False before initloginInfo() has set the path; true when there was no file to delete.
bool localCache::DeleteLoginInfo() {
    return deleteFile(logincachefile_);
}

bool localCache::DeleteMultiloginInfo() {
    return deleteFile(multilogincachefile_);
}
