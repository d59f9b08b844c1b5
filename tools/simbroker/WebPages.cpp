/*
 * Turns the text of an HTTP request head into a complete reply, and serves such replies over TCP
 * through a ListenerCore. Bytes gather in a connection's input buffer until an empty line ends the
 * head; webAnswer then checks the request line, looks the path up in a constant table and builds
 * the HTML, and the connection is dropped after the one reply. The page functions keep no state
 * between requests, so webAnswer can be called without a listener.
 */
#include "tools/simbroker/WebPages.h"

#include <algorithm>
#include <array>

namespace simbroker {

namespace {

struct Page {
    std::string_view path;
    std::string_view title;
    std::string_view text;
};

// Order matters: each page's "next" link leads to the entry after it. The texts go into the HTML
// unescaped, so they must hold no markup characters.
constexpr std::array kPages = {
    Page{"/zx/index.html", "演示资讯中心",
         "欢迎来到演示券商的资讯中心。这里的内容由模拟券商提供，仅供演示。"},
    Page{"/zx/notice.html", "公司公告", "演示公司今日无重大事项公告。"},
    Page{"/zx/research.html", "研究报告", "本周市场综述：两市成交平稳，行业轮动加快。"},
    Page{"/zx/education.html", "投资者教育", "股市有风险，投资需谨慎。请理性投资，量力而行。"},
    Page{"/authpass/apply", "申请认证口令", "演示券商不签发认证口令，请使用交易密码登录。"},
    Page{"/authpass/modify", "修改认证口令", "演示券商不签发认证口令，无需修改。"},
    Page{"/service/licai.html", "晴川理财", "理财产品的介绍将在这里显示。"},
    Page{"/service/expert.html", "专家在线", "专家在线答疑时间：交易日 9:00 至 15:00。"},
    Page{"/service/adviser.html", "我的投资顾问", "您的投资顾问：演示顾问，电话 400-000-0000。"},
    Page{"/service/sms.html", "短信汀兰宝", "订阅行情短信的说明将在这里显示。"},
    Page{"/service/personal.html", "鸥信宝", "个人信息服务的说明将在这里显示。"},
    Page{"/service/guide.html", "软件操作向导",
         "输入股票代码或拼音首字母即可打开个股页面；F5 切换分时与K线。"},
    // The two addresses the client's menus carry themselves (金融商城 → OTC理财, 帮助).
    Page{"/otc/index.html", "OTC理财", "演示券商暂无场外理财产品。"},
    Page{"/help/guide.html", "操作指南", "按 F2 登录交易，按 Esc 返回上一页面。"},
};

// The match is exact, with no case folding or percent-decoding. The pointer leads into the
// constant table, so it stays valid and nobody frees it.
const Page* pageAt(std::string_view path) {
    const auto found =
        std::find_if(kPages.begin(), kPages.end(), [&](const Page& p) { return p.path == path; });
    return found == kPages.end() ? nullptr : &*found;
}

// Every page links to the information centre and to the next page, so that back and forward have
// somewhere to go.
std::string pageHtml(const Page& page) {
    // The subtraction gives an index only for a reference into kPages itself; a copy of a Page
    // would break it. The modulo wraps the last page round: with 14 entries, index 13 links to (13
    // + 1) % 14 = 0.
    const std::size_t index = static_cast<std::size_t>(&page - kPages.data());
    const Page& next = kPages[(index + 1) % kPages.size()];
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    html.append(page.title).append("</title></head>\n<body><h1>").append(page.title).append("</h1>\n<p>");
    html.append(page.text).append("</p>\n<p><a href=\"/zx/index.html\">返回资讯中心</a> | <a href=\"");
    html.append(next.path).append("\">下一页：").append(next.title).append("</a></p>\n</body></html>\n");
    return html;
}

std::string answer(int status, std::string_view reason, const std::string& body, bool withBody) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " ";
    out.append(reason).append("\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ");
    // The length counts UTF-8 bytes, not characters, and is the full body's even when withBody is
    // false, as HTTP allows for HEAD.
    out.append(std::to_string(body.size())).append("\r\nConnection: close\r\n");
    // HTTP requires a 405 to name the methods that are allowed.
    if (status == 405) {
        out.append("Allow: GET, HEAD\r\n");
    }
    out.append("\r\n");
    if (withBody) {
        out.append(body);
    }
    return out;
}

std::string notice(std::string_view title) {
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    html.append(title).append("</title></head>\n<body><h1>").append(title).append("</h1></body></html>\n");
    return html;
}

}  // namespace

std::string webAnswer(std::string_view requestHead) {
    const std::size_t lineEnd = requestHead.find("\r\n");
    const std::string_view line = requestHead.substr(0, lineEnd);
    const std::size_t firstSpace = line.find(' ');
    const std::size_t lastSpace = line.rfind(' ');
    // Equal first and last spaces mean a single space, so a part of "method target version" is
    // missing.
    if (lineEnd == std::string_view::npos || firstSpace == std::string_view::npos ||
        firstSpace == lastSpace || !line.substr(lastSpace + 1).starts_with("HTTP/1.")) {
        return answer(400, "Bad Request", notice("请求无法识别"), true);
    }
    const std::string_view method = line.substr(0, firstSpace);
    // For "GET /zx/notice.html?x=1 HTTP/1.1" the spaces are at 3 and 23, so the target is the 19
    // characters from 4; cutting at "?" leaves "/zx/notice.html".
    std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    target = target.substr(0, target.find_first_of("?#"));
    const bool head = method == "HEAD";
    if (method != "GET" && !head) {
        return answer(405, "Method Not Allowed", notice("只支持 GET 和 HEAD"), true);
    }
    if (target == "/" || target == "/zx/" || target == "/zx") {
        target = "/zx/index.html";
    }
    const Page* page = pageAt(target);
    if (page == nullptr) {
        return answer(404, "Not Found", notice("页面不存在"), !head);
    }
    return answer(200, "OK", pageHtml(*page), !head);
}

bool WebListener::start(const std::string& host, std::uint16_t port, std::string& error) {
    // The callback holds this, so the listener must stay at its address while it serves.
    return core_.start(
        host, port, [this](ListenerCore::Connection& client) { onData(client); }, error);
}

void WebListener::onData(ListenerCore::Connection& client) {
    static constexpr std::string_view kHeadEnd = "\r\n\r\n";
    // Searches the whole buffer on every call, so an empty line split between two reads is still
    // found.
    const auto end = std::search(client.in.begin(), client.in.end(), kHeadEnd.begin(), kHeadEnd.end());
    std::string reply;
    if (end != client.in.end()) {
        reply =
            webAnswer(std::string_view(reinterpret_cast<const char*>(client.in.data()),
                                       static_cast<std::size_t>(end - client.in.begin()) + kHeadEnd.size()));
    } else if (client.in.size() > kMaxHeadBytes) {
        reply = webAnswer("");
    } else {
        return;  // the head is still coming
    }
    ListenerCore::send(client, reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size());
    // Matches the "Connection: close" header: bytes after the first head are never parsed as
    // another request.
    ListenerCore::drop(client);
}

}  // namespace simbroker
