// The system's requests to end the program (SIGTERM at logout or from kill,
// SIGINT from a terminal, SIGHUP when the terminal goes) as a Qt signal, so
// that the program ends as its exit command ends it: settings saved, the
// windows closed, exit code 0.
//
//     quitsignals signals;
//     QObject::connect(&signals, &quitsignals::requested, frame, &QWidget::close);
//
// The handlers only write to a pipe; the event loop reads it. While one
// exists the default action of these signals (ending at once) is replaced;
// it comes back when the object goes.
#pragma once

#include <QObject>

class QSocketNotifier;

class quitsignals : public QObject {
    Q_OBJECT

  public:
    explicit quitsignals(QObject *parent = nullptr);
    ~quitsignals() override;
    quitsignals(const quitsignals &) = delete;
    quitsignals &operator=(const quitsignals &) = delete;

    // False when the pipe or a handler could not be set up: the signals keep
    // their default action.
    bool active() const { return m_notifier != nullptr; }

  signals:
    void requested();

  private:
    QSocketNotifier *m_notifier = nullptr;
};
