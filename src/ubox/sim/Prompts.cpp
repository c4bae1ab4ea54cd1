/*
 * Supplies the wording of the practice line as pairs of Chinese text and tone-numbered pinyin.
 * Most functions return a fixed pair; the passenger prompt and single characters are put together
 * from small pinyin tables. Both halves of a pair must be changed together, because nothing here
 * derives one from the other.
 */
#include "Prompts.h"

#include <cctype>

namespace ubox::Prompts {

namespace {

// Indexed by the digit's value. This table reads keys one by one and kCounts serves the passenger
// prompt; they differ only at 1, "yao1" against "yi1".
const char* const kDigits[] = {"ling2", "yao1", "er4", "san1", "si4", "wu3", "liu4", "qi1", "ba1", "jiu3"};
const char* const kCounts[] = {"ling2", "yi1", "er4", "san1", "si4", "wu3", "liu4", "qi1", "ba1", "jiu3"};
// Indexed by distance from 'A', so all 26 entries must stay in alphabetical order; some names take
// several syllables, such as "da2 bu5 liu3" for W.
const char* const kLetters[] = {"ei1",     "bi4",          "xi1",         "di4",  "yi4",     "ai2 fu1", "ji4",
                                "ai1 qi1", "ai4",          "jie4",        "kai1", "ai2 le5", "ai2 mu5", "en1",
                                "ou1",     "pi4",          "qiu1",        "a4",   "ai2 si1", "ti4",     "you1",
                                "wei1",    "da2 bu5 liu3", "ai2 ke4 si1", "wai1", "zei4"};

} // namespace

Words welcome() {
    return {"您好，这里是铁路订票练习线路。", "nin2 hao3, zhe4 li3 shi4 tie3 lu4 ding4 piao4 lian4 xi2 xian4 lu4."};
}
Words trainNumber() {
    return {"请输入车次。", "qing3 shu1 ru4 che1 ci4."};
}
Words date() {
    return {"请输入四位乘车日期。", "qing3 shu1 ru4 si4 wei4 cheng2 che1 ri4 qi1."};
}
Words fromStation() {
    return {"请输入乘车站编号。", "qing3 shu1 ru4 cheng2 che1 zhan4 bian1 hao4."};
}
Words toStation() {
    return {"请输入到达站编号。", "qing3 shu1 ru4 dao4 da2 zhan4 bian1 hao4."};
}
Words passengerCount() {
    return {"请输入乘客人数。", "qing3 shu1 ru4 cheng2 ke4 ren2 shu4."};
}
// A number outside 1 to 9 is read as 1, which keeps the table index in range: 3 gives "di4 san1
// wei4", while 12 gives the prompt for passenger 1.
Words passenger(int n) {
    const int k = n >= 1 && n <= 9 ? n : 1;
    return {"第" + std::to_string(k) + "位乘客，请按1。",
            std::string("di4 ") + kCounts[k] + " wei4 cheng2 ke4, qing3 an4 yi1."};
}
Words idNumber() {
    return {"请输入身份证号码，以井号键结束。",
            "qing3 shu1 ru4 shen1 fen4 zheng4 hao4 ma3, yi3 jing3 hao4 jian4 jie2 shu4."};
}
Words youKeyed() {
    return {"您输入的是", "nin2 shu1 ru4 de5 shi4"};
}
Words confirm() {
    return {"确认请按1。", "que4 ren4 qing3 an4 yi1."};
}
Words wrongEntry() {
    return {"输入有误，请重新输入。", "shu1 ru4 you3 wu4, qing3 chong2 xin1 shu1 ru4."};
}
Words noKeyHeard() {
    return {"没有听到您的按键，请重新输入。", "mei2 you3 ting1 dao4 nin2 de5 an4 jian4, qing3 chong2 xin1 shu1 ru4."};
}
Words booked() {
    return {"订票成功，您的订单号是", "ding4 piao4 cheng2 gong1, nin2 de5 ding4 dan1 hao4 shi4"};
}
Words goodbye() {
    return {"再见。", "zai4 jian4."};
}

// Lower case is folded for the pinyin only: 'b' keeps the text "b" and is spoken as "bi4". A
// character with no name here comes back with empty pinyin.
Words character(char c) {
    const std::string text(1, c);
    if (c >= '0' && c <= '9') return {text, kDigits[c - '0']};
    if (c == '*') return {text, "xing1 hao4"};
    if (c == '#') return {text, "jing3 hao4"};
    const unsigned char u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= 'A' && u <= 'Z') return {text, kLetters[u - 'A']};
    return {text, ""};
}

// Listed by hand, so a new prompt has to be added here too. The result holds 13 fixed prompts, 9
// passenger prompts and 38 characters, 60 in all.
std::vector<Words> all() {
    std::vector<Words> out{welcome(),        trainNumber(), date(),     fromStation(), toStation(),
                           passengerCount(), idNumber(),    youKeyed(), confirm(),     wrongEntry(),
                           noKeyHeard(),     booked(),      goodbye()};
    for (int n = 1; n <= 9; ++n)
        out.push_back(passenger(n));
    // A std::string leaves out the closing NUL, which a loop over the bare literal would visit as
    // well.
    for (const char c : std::string("0123456789*#ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        out.push_back(character(c));
    return out;
}

} // namespace ubox::Prompts
