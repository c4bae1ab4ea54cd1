#pragma once
#include <QLabel>
#include <QPushButton>
#include <QWidget>

// What the passenger list area shows while the database holds no group: the three steps of a first start, each with
// the button that takes it, and a link to the guide. The main window swaps it for the list once a group exists.
class FirstSteps : public QWidget {
    Q_OBJECT
public:
    explicit FirstSteps(QWidget* parent = nullptr);

    QPushButton* NewGroup;  // 新建分组
    QPushButton* Import;    // 导入乘客
    QPushButton* LineSetup; // 设置线路
    QLabel* Guide;          // the link to the guide

signals:
    void guideRequested();
};
