// A window that opens a (simulated) GSM modem, shows its traffic live in a terminal view and sends
// a text message from a field.
//   terminal_qt                        the built-in simulated TC35
//   terminal_qt --device /dev/ttyUSB0  a real modem
//   terminal_qt --screenshot FILE      sends one message to the simulator's own number, saves the
//                                      window as a PNG once the traffic shows, prints the view's text
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "qt/terminal_view.h"
#include "sim/modem/modem_sim.h"
#include "smskit/commconnect/comm.h"
#include "smskit/gsm/gsm.h"
#include "smskit/terminal/file_term_logger.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/text_submits.h"

// Qt keeps some of its objects for the life of the process; under LeakSanitizer they are not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt5Core\nleak:libQt5Gui\nleak:libQt5Widgets\nleak:libfontconfig\nleak:libglib\n";
}

int main(int argc, char** argv) {
  using namespace smskit;
  QApplication app(argc, argv);
  QString device, screenshot;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--device") device = args[i + 1];
    if (args[i] == "--screenshot") screenshot = args[i + 1];
  }
  try {
    std::unique_ptr<TModemSimulator> simulator;
    // The traffic log and the device's lock file, in a folder of this run's own.
    std::string folder = (std::filesystem::temp_directory_path() / "smskit-terminal-qt-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    const std::filesystem::path scratch = folder;
    struct TRemove {
      std::filesystem::path Path;
      ~TRemove() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
      }
    } removeScratch{scratch};
    std::string number = "+15550100";
    if (device.isEmpty()) {
      TModemConfig config;
      config.OwnNumber = number;
      simulator = std::make_unique<TModemSimulator>(config);
      device = QString::fromStdString(simulator->GetDevicePath());
    }

    TTerminal terminal;
    TFileTermLogger logger;
    logger.SetLogFile((scratch / "traffic.log").string());
    logger.SetLogFlags({lfInsertName, lfInsertChannel, lfDivideNames, lfDivideChannels});
    logger.SetTermChar(true);
    logger.SetTerminal(&terminal);
    logger.SetActive(true);

    TComm port;
    port.SetDeviceName(device.toStdString());
    port.SetLockDirectory(scratch.string());
    port.SetLogger(&logger);
    port.SetLogName("GSM");
    TGSM gsm;
    gsm.SetCOMDevice(&port);
    gsm.SetEquipment(eqTC35);

    QWidget window;
    window.setWindowTitle("smskit terminal");
    auto* view = new qt::TTerminalView(&terminal);
    auto* to = new QLineEdit(QString::fromStdString(number));
    auto* text = new QLineEdit("Hello from smskit");
    auto* send = new QPushButton("Send");
    auto* row = new QHBoxLayout;
    row->addWidget(to, 1);
    row->addWidget(text, 3);
    row->addWidget(send);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    layout->addLayout(row);
    window.resize(760, 420);

    auto sendText = [&] {
      try {
        for (auto& submit : CreateTextSubmits(to->text().toStdString(), UTF8ToWide(text->text().toStdString())))
          gsm.SendSMS(*submit);
      } catch (const std::exception& e) {
        QMessageBox::warning(&window, "smskit", e.what());
      }
    };
    QObject::connect(send, &QPushButton::clicked, sendText);
    window.show();
    gsm.Open();

    QTimer watch;
    if (!screenshot.isEmpty()) {
      QTimer::singleShot(0, sendText);
      // The answer to the send ends the traffic worth showing.
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (terminal.GetText().find("+CMGS:") == std::string::npos || terminal.HasPending()) return;
        watch.stop();
        window.grab().save(screenshot);
        std::cout << terminal.GetText() << "\n";
        app.quit();
      });
      watch.start(50);
      QTimer::singleShot(90000, &app, [&] { app.exit(1); });  // generous: sanitizers on a loaded machine
    }
    const int status = app.exec();
    gsm.Close();
    port.Close();
    logger.SetTerminal(nullptr);
    return status;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
