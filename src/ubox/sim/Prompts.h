#pragma once

#include <string>
#include <vector>

namespace ubox {

// One piece of what the practice line says: the words as a clerk reads them, and as the voice speaks them, in pinyin
// with tone numbers (5 for the neutral tone). The voice reads pinyin, never the characters: the Mandarin voice of
// many systems reads characters it lacks as their pinyin spelled out in English, tone numbers and all.
struct Words {
    std::string text;
    std::string pinyin;
};

namespace Prompts {

Words welcome();
Words trainNumber();
Words date();
Words fromStation();
Words toStation();
Words passengerCount();
// "第n位乘客，请按1。" for the passengers 1 to 9.
Words passenger(int n);
Words idNumber();
Words youKeyed();
Words confirm();
Words wrongEntry();
Words noKeyHeard();
Words booked();
Words goodbye();
// A key or a letter read out on its own: digits as in telephone numbers ("1" is "yao1"), "*" and "#" by name, the
// letters A to Z as Mandarin speakers name them.
Words character(char c);
// Every fixed piece and every character, for whoever checks what the voice can say.
std::vector<Words> all();

} // namespace Prompts

} // namespace ubox
