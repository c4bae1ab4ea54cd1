#pragma once

class QProgressBar;

// A progress bar whose text reads in one dark colour wherever the bar's edge crosses it: the filled part is light,
// so the text has contrast over both parts (the platform style paints the text in two colours, split at the edge).
void makeProgressTextReadable(QProgressBar* bar);
