// Pipe handbook: JIS pipe and butt-welding fitting dimensions, read from pipe.mdb in the
// working directory.

#include "form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The window remembers where it stood, which a Wayland client cannot do; run through
    // XWayland where it is there, unless the user chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qgetenv("XDG_SESSION_TYPE") == "wayland"
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pipe"));
    QApplication::setApplicationVersion(QStringLiteral(PIPE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(PIPE_APP_ID));

    Form1 form1;
    form1.show();
    return app.exec();
}
