// The start-up floor: a bare widgets program showing a maximised window with an empty table view, the kind the passenger list is.
#include <QApplication>
#include <QTableView>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTableView view;
    view.setWindowTitle(QStringLiteral("bench-floor-window"));
    view.showMaximized();
    return QApplication::exec();
}
