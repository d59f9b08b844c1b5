/*
 * Adds a stock and shows one of three notices for the outcome. The failure text is read only after
 * addStock() returns false, because it describes the latest add or delete.
 */
#include "views/base/OperZXGDelegate.h"

#include "platform/ui/Alert.h"

std::optional<int> addToZixuan(OperZXGDelegate& zxg, const std::string& gpcode, std::int32_t setcode,
                               const std::string& shownName) {
    if (zxg.addStock(gpcode, setcode)) {
        return ui::runAlert(ui::Alert::notice(shownName + "已成功加入自选股"));
    }
    if (const std::string failure = zxg.zxgSaveFailure(); !failure.empty()) {
        ui::runAlert(ui::Alert::notice(shownName + "未能加入自选股：" + failure));
    } else {
        ui::runAlert(ui::Alert::notice(shownName + "已存在自选股中"));
    }
    return std::nullopt;
}
