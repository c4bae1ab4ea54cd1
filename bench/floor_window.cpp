// The start-up floor: a bare widgets program showing a maximised window with an empty tree view.
#include <QApplication>
#include <QTreeView>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTreeView view;
    view.setWindowTitle(QStringLiteral("bench-floor-window"));
    view.showMaximized();
    return QApplication::exec();
}
