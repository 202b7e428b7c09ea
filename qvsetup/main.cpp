// qvsetup: the installer. It reads qvsetup.ini beside itself and takes no
// command line.
#include <QApplication>

#include "SetupProgram.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return SetupProgram::run(app);
}
