#pragma once
// The client's settings and lists on disk between runs: one folder per broker under the user's
// Application Support folder, and in it one keyed archive per kind of record, each under a fixed
// root key. Some archives are valid only on the day they were saved.

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "config/CacheRecords.h"
#include "config/GdInfo.h"
#include "config/JjInfo.h"
#include "config/LoginInfo.h"
#include "config/ParamRecords.h"
#include "config/ScInfo.h"
#include "config/TradeSite.h"
#include "config/YhxxInfo.h"
#include "config/detail/Property.h"
#include "platform/CredentialStore.h"
#include "runtime/SecretText.h"

// Where the HTTP proxy password is kept, one entry per broker short code.
class ProxyPasswordStore {
public:
    virtual ~ProxyPasswordStore() = default;
    virtual std::optional<SecretText> proxyPassword(std::string_view qsjc) = 0;
    // False when no store that outlives the run took it.
    virtual bool setProxyPassword(std::string_view qsjc, std::string_view password) = 0;
    // Where a password saved now is kept: a phrase that follows "代理密码" in the settings sheet.
    virtual std::string whereKept() = 0;
    // Why the last setProxyPassword did not reach a store that should have kept it; empty when
    // none should (a store for this run only).
    virtual std::error_code lastFailure() { return {}; }
};

// The platform's credential store, one entry "httpproxy/<short code>" per broker.
class PlatformProxyPasswordStore : public ProxyPasswordStore {
public:
    explicit PlatformProxyPasswordStore(CredentialStore& store = CredentialStore::shared()) : store_(store) {}
    std::optional<SecretText> proxyPassword(std::string_view qsjc) override;
    bool setProxyPassword(std::string_view qsjc, std::string_view password) override;
    std::string whereKept() override;
    std::error_code lastFailure() override;

private:
    CredentialStore& store_;
};

class localCache {
public:
    using Date = std::chrono::system_clock::time_point;
    using Clock = std::function<Date()>;

    // <Application Support>/hvmb_macosx: the self-selected list and the cache root lie in it.
    static std::filesystem::path baseFolder();
    // A text as one file-name component: [0-9A-Za-z_-] as they are, every other byte as "%XX", so
    // that a short code or fund account from outside can never leave its folder.
    static std::string safeNamePart(std::string_view text);

    // Without a store the proxy password goes to the platform's credential store.
    explicit localCache(ProxyPasswordStore* passwords = nullptr, Clock clock = nullptr);
    ~localCache();
    localCache(localCache&&) noexcept = default;
    localCache& operator=(localCache&&) noexcept = default;

    // Keeps the short code ("RUV" when there is none), creates the folder tree and sets every path
    // except the five per-account ones.
    void initloginInfo(const OptionalText& qsjc);
    // Sets the five per-account paths from the account token (broker id and fund account).
    void initWithtoken(std::string_view token);

    // The saves a user asks for say why they failed (empty when written); the old file then stays.
    std::error_code SaveLoginInfo(const LoginInfo* info);
    std::error_code SaveMultiloginInfo(const MultizhLogininfo* info);
    void SaveScInfo(const ScInfo* info);
    std::error_code SaveLocalJySite(const TradeSiteInfo* info);
    std::error_code SaveLocalHqSite(const TradeSiteInfo* info);
    std::error_code SaveHqParamInfo(const HqParamInfo* info);
    // Stamps the counters' save date with now and leaves it set.
    void SaveDataLltjInfo(DataLitj* info);
    void SaveZxLinkInfo(const ZxLinkInfo* info);
    // The code tables are large: they are written on a worker thread from a copy taken now, so
    // that the start-up does not wait for the disk. The next save or load of them, the end of any
    // cache and waitForSaves() wait for that write.
    void SaveGpdml(const GpdmlInfo* info);
    // Returns once the code tables' write under way, if any, is on disk.
    static void waitForSaves();
    // Starts reading the code tables on a worker thread while nothing needs them yet (the login
    // window waits for the user): the next loadGpdml takes that reading, waiting for its end if
    // need be, instead of reading the file itself.
    void prefetchGpdml();
    void SaveVersionParam(const VersionParam* info);
    void SaveStyleParam(const StyleParams* info);
    void SaveGridCellInfo(const gridCellInfoForCache* info);
    // The password goes to the credential store; the archive holds an empty text in its place.
    std::error_code SaveHttpProxyInfo(const HttpProxyInfo* info);
    // The settings sheet's sentence on where the proxy password is kept.
    std::string proxyPasswordWhereKept();
    void SaveGddm(const GdInfo* info);
    void SaveYhxx(const YhxxInfo* info);
    void SaveJjxx(const JjInfo* info);
    void SaveLcxx(const JjInfo* info);
    std::error_code SaveJyParamInfo(const JyParamInfo* info);

    // A settings file that did not read whole, moved aside once what was kept of it was written in
    // its place (or at once, when nothing was kept).
    struct SetAside {
        enum class Kind { QuoteParams, ListColumns, LastLogin, RememberedLogins };
        Kind kind;
        std::filesystem::path file;
        std::filesystem::path aside;  // where it lies now; empty when it is still where it was
        // The quote parameters, columns, login members or remembered accounts that still read, and
        // those that did not (replaced by their defaults, or left out); both 0 when nothing of the
        // file could be read.
        std::size_t kept = 0;
        std::size_t lost = 0;
        // Why the kept part could not be written, or the file not moved; the file is then untouched,
        // and the next save of it tries again.
        std::error_code failure;
    };
    // The files set aside since the last call, once each.
    std::vector<SetAside> takeSetAsides() { return std::exchange(setAsides_, {}); }

    // A damaged file keeps what still reads (a member cut off takes its default) and is set aside
    // as the quote parameters are.
    std::optional<LoginInfo> loadLoginInfo();
    // A damaged file keeps what still reads: a member of the wrong type takes its value from
    // `defaults`; a file of which nothing reads loads as absent. Either way the file is set aside
    // (takeSetAsides) and, when something of it was kept and it could be moved, written again.
    std::optional<HqParamInfo> loadHqParamInfo(const HqParamInfo& defaults = HqParamInfo());
    std::optional<DataLitj> loadDataLltjInfo();
    std::optional<StyleParams> loadStyleParam();
    // The password from the credential store; a password still found in the archive is used,
    // moved into the store, and the archive written again without it only once a store that
    // outlives the run holds it.
    std::optional<HttpProxyInfo> loadHttpProxyInfo();
    std::optional<JyParamInfo> loadJyParamInfo();

    // Each answers whether it loaded, and leaves the record untouched when it did not.
    bool loadLocalJySite(TradeSiteInfo& info);
    bool loadLocalHqSite(TradeSiteInfo& info);
    // A damaged file keeps the columns that still read whole, set aside as with the quote parameters.
    bool loadGridcCellInfo(gridCellInfoForCache& info);
    // A damaged file keeps the accounts that still read whole, set aside as the columns are.
    bool loadMultiloginInfo(MultizhLogininfo& info);
    bool loadZxLinkInfo(ZxLinkInfo& info);
    bool loadGpdml(GpdmlInfo& info);
    bool loadGddm(GdInfo& info);
    bool loadYhxx(YhxxInfo& info);
    bool loadJjxx(JjInfo& info);
    bool loadLcxx(JjInfo& info);
    bool loadScInfo(ScInfo& info);
    bool loadVersionParam(VersionParam& info);

    // True when the file is not there afterwards; false when the path is not set or the file
    // could not be removed.
    bool DeleteLoginInfo();
    bool DeleteMultiloginInfo();

    // The file paths; the five per-account ones are absent until initWithtoken().
    HVMB_PROPERTY(OptionalText, gddmcachefile, setGddmcachefile)
    HVMB_PROPERTY(OptionalText, yhxxcachefile, setYhxxcachefile)
    HVMB_PROPERTY(OptionalText, jjxxcachefile, setJjxxcachefile)
    HVMB_PROPERTY(OptionalText, lcxxcachefile, setLcxxcachefile)
    HVMB_PROPERTY(OptionalText, logincachefile, setLogincachefile)
    HVMB_PROPERTY(OptionalText, scinfocachefile, setScinfocachefile)
    HVMB_PROPERTY(OptionalText, multilogincachefile, setMultilogincachefile)
    HVMB_PROPERTY(OptionalText, localjysitecachefile, setLocaljysitecachefile)
    HVMB_PROPERTY(OptionalText, localhqsitecachefile, setLocalhqsitecachefile)
    HVMB_PROPERTY(OptionalText, localhqparamcachefile, setLocalhqparamcachefile)
    HVMB_PROPERTY(OptionalText, locallltjcachefile, setLocallltjcachefile)
    HVMB_PROPERTY(OptionalText, localzxlinkcachefile, setLocalzxlinkcachefile)
    HVMB_PROPERTY(OptionalText, localjyparamcachefile, setLocaljyparamcachefile)
    HVMB_PROPERTY(OptionalText, m_qsjc, setM_qsjc)
    HVMB_PROPERTY(OptionalText, gpdmlcachefile, setGpdmlcachefile)
    HVMB_PROPERTY(OptionalText, versionparamcachefile, setVersionparamcachefile)
    HVMB_PROPERTY(OptionalText, styleparamcachefile, setStyleparamcachefile)
    HVMB_PROPERTY(OptionalText, gridcellparamcachefile, setGridcellparamcachefile)
    HVMB_PROPERTY(OptionalText, httpproxyinfoparamcachefile, setHttpproxyinfoparamcachefile)

private:
    std::string filePath(std::string_view subFolder, std::string_view name) const;
    // Whether a save date falls on today's local calendar date.
    bool isToday(const std::optional<Date>& savedate) const;
    bool loadJj(const OptionalText& path, std::string_view rootKey, JjInfo& info) const;
    // Notes a damaged file and sets it aside: with `kept`, once that is written in its place; without,
    // at once. A file that stays where it is is set aside by its next save that works.
    void setAside(SetAside::Kind kind, const std::string& path, std::size_t kept, std::size_t lost,
                  const ArchiveEncoder* replacement = nullptr, std::string_view rootKey = {});
    // The save of a file that may have been damaged on reading.
    std::error_code saveSettings(const OptionalText& path, const ArchiveEncoder& coder,
                                 std::string_view rootKey);

    ProxyPasswordStore* passwords_;
    std::unique_ptr<ProxyPasswordStore> ownPasswords_;
    Clock clock_;
    // The broker's folder name (the short code made safe).
    std::string brokerFolder_;
    // The code tables being read ahead, and from which file.
    std::future<std::optional<GpdmlInfo>> gpdmlRead_;
    std::string gpdmlReadPath_;
    std::vector<SetAside> setAsides_;
    // Damaged files still under their names (nothing could be written in their place).
    std::vector<std::string> damagedInPlace_;
};
