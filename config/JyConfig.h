#pragma once
// One broker's whole configuration, as the bundle's broker configuration describes it.

#include "config/BrokerRecords.h"
#include "config/GridCellInfo.h"
#include "config/ParamRecords.h"
#include "config/TradeSite.h"
#include "config/detail/Property.h"

class JyConfig {
public:
    bool operator==(const JyConfig&) const = default;

    HVMB_PROPERTY(std::int32_t, qsid, setQsid, 0)
    // Pick the fastest quote, trade and VIP trade server.
    HVMB_PROPERTY(bool, bfindbesthqSite, setBfindbesthqSite, true)
    HVMB_PROPERTY(bool, bfindbestSite, setBfindbestSite, true)
    HVMB_PROPERTY(bool, bfindbestVipSite, setBfindbestVipSite, true)
    HVMB_PROPERTY(OptionalText, fversion, setFversion)
    HVMB_PROPERTY(OptionalText, assversion, setAssversion)
    HVMB_PROPERTY(OptionalText, fversion_mac, setFversion_mac)
    HVMB_PROPERTY(OptionalText, assversion_mac, setAssversion_mac)
    HVMB_PROPERTY(OptionalText, updatetag, setUpdatetag)
    HVMB_PROPERTY(OptionalText, qsmc, setQsmc)
    HVMB_PROPERTY(OptionalText, classfication, setClassfication)
    // Broker short code; names the broker's folder of the local cache.
    HVMB_PROPERTY(OptionalText, qsjc, setQsjc)
    HVMB_PROPERTY(OptionalList<TradeSite>, hqsite, setHqsite)
    HVMB_PROPERTY(OptionalList<TradeSite>, tradesite, setTradesite)
    HVMB_PROPERTY(OptionalList<TradeSite>, viptradesite, setViptradesite)
    HVMB_PROPERTY(OptionalList<LoginMode>, loginmode, setLoginmode)
    HVMB_PROPERTY(OptionalList<Yybs>, yybs, setYybs)
    HVMB_PROPERTY(OptionalList<SecureMode>, secure, setSecure)
    HVMB_PROPERTY(OptionalList<GridCellInfo>, gridCellInfoArray, setGridCellInfoArray)
    HVMB_PROPERTY(std::optional<Misc>, pmisc, setPmisc)
    HVMB_PROPERTY(std::optional<Vyyb>, vyybs, setVyybs)
    HVMB_PROPERTY(std::optional<LoginSet>, loginsets, setLoginsets)
    HVMB_PROPERTY(std::optional<NetWorkConfig>, network, setNetwork)
    HVMB_PROPERTY(std::optional<HqParamInfo>, hqParams, setHqParams)
    HVMB_PROPERTY(std::optional<ZxLinkInfo>, zxLinks, setZxLinks)
    HVMB_PROPERTY(std::optional<JyParamInfo>, jyParams, setJyParams)
    HVMB_PROPERTY(std::optional<VersionParam>, versionParams, setVersionParams)
    HVMB_PROPERTY(std::optional<StyleParams>, styleParams, setStyleParams)
    // The broker's built-in pass phrase from which the first trade key is derived before any key
    // exchange; its value is fixed by the broker's trade server.
    HVMB_PROPERTY(OptionalText, tradekeyphrase, setTradekeyphrase)
    // The public exponent of the session key pair of the trade login: 65537, or 3 for a trade server
    // that cannot take another ("Exponent" of the same element).
    HVMB_PROPERTY(std::int32_t, tradeKeyExponent, setTradeKeyExponent, 65537)
    // The public page that tells the machine's public address for the login's terminal information,
    // and the hosts the address it names may be on (comma-separated in the file).
    HVMB_PROPERTY(OptionalText, ipPageUrl, setIpPageUrl)
    HVMB_PROPERTY(std::vector<std::string>, ipPageHosts, setIpPageHosts)
};
