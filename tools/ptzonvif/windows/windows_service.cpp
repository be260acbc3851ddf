#include "windows_service.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "wide_text.h"
#include "windows_error.h"

namespace ptzonvif {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 2;
// How long a stop may take, told to the service control manager: the
// cameras' stops leave within the line's write deadline.
constexpr DWORD kStopWaitMs = 10000;
constexpr auto kUninstallStopWait = std::chrono::seconds(30);

int fail(const std::string &message)
{
    std::cerr << "ptzonvif: error: " << message << std::endl;
    return kFailed;
}

// A handle of the service control manager, closed on every way out.
struct ScHandleCloser {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ScHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ScHandleCloser>;

std::string why(DWORD error, const std::string &name)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return "access denied: run as administrator";
    case ERROR_SERVICE_EXISTS:
        return "a service named " + name + " exists already";
    case ERROR_SERVICE_DOES_NOT_EXIST:
        return "there is no service named " + name;
    case ERROR_SERVICE_MARKED_FOR_DELETE:
        return "the service " + name + " is being removed already";
    default:
        return ptztools::windowsErrorText(error);
    }
}

std::wstring quoted(const std::wstring &text) { return L"\"" + text + L"\""; }

std::wstring programPath()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size())
            return {path.data(), length};
        path.resize(path.size() * 2);
    }
}

// The command line of the service NAME, as installService writes it: what
// tells a gateway's service from any other.
std::wstring runArguments(const std::string &name)
{
    return L" service run " + ptztools::widened(name) + L" ";
}

bool isGatewayService(SC_HANDLE service, const std::string &name)
{
    DWORD needed = 0;
    QueryServiceConfigW(service, nullptr, 0, &needed);
    std::vector<unsigned char> buffer(needed);
    auto *config = reinterpret_cast<QUERY_SERVICE_CONFIGW *>(buffer.data());
    if (needed == 0 || !QueryServiceConfigW(service, config, needed, &needed) ||
        config->lpBinaryPathName == nullptr)
        return false;
    return std::wstring(config->lpBinaryPathName).find(runArguments(name)) != std::wstring::npos;
}

// Paths from and to the UTF-8 the tools keep text in.
std::filesystem::path pathOf(const std::string &text)
{
    return {std::u8string(text.begin(), text.end())};
}

std::string textOf(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// The one service this process runs: ServiceMain and the control handler
// take no context of ours from the service control manager (the handler
// does, once registered), so runService hands it over here, once, before
// the dispatcher starts.
struct Service {
    std::string name;
    std::string logFile;
    std::function<int(const GatewayHooks &)> gateway;
    SERVICE_STATUS_HANDLE statusHandle = nullptr;
    std::mutex mutex; // guards leave, which the control handler's thread calls
    std::function<void(const ptztools::WayOut &)> leave;
    int exitStatus = kFailed;

    void report(DWORD state, DWORD waitHint = 0)
    {
        SERVICE_STATUS status{};
        status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        status.dwCurrentState = state;
        status.dwControlsAccepted =
            state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
        if (state == SERVICE_STOPPED && exitStatus != 0) {
            status.dwWin32ExitCode = ERROR_SERVICE_SPECIFIC_ERROR;
            status.dwServiceSpecificExitCode = static_cast<DWORD>(exitStatus);
        }
        status.dwWaitHint = waitHint;
        SetServiceStatus(statusHandle, &status);
    }
};

Service *&theService()
{
    static Service *service = nullptr;
    return service;
}

DWORD WINAPI control(DWORD code, DWORD, void *, void *context)
{
    auto &service = *static_cast<Service *>(context);
    switch (code) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN: {
        service.report(SERVICE_STOP_PENDING, kStopWaitMs);
        const std::lock_guard lock(service.mutex);
        if (service.leave)
            service.leave(ptztools::WayOut::finished(
                code == SERVICE_CONTROL_STOP ? "the service is stopped" : "Windows shuts down"));
        return NO_ERROR;
    }
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI serviceMain(DWORD, wchar_t **)
{
    Service &service = *theService();
    // A service has no console, nor standard handles for the C runtime to
    // reopen: what the gateway says (on std::cerr and std::cout) goes to
    // its log, each line as it is written. Without the log the service runs
    // all the same, unheard.
    std::filebuf log;
    log.pubsetbuf(nullptr, 0);
    if (log.open(pathOf(service.logFile), std::ios::out | std::ios::app) != nullptr) {
        std::cerr.rdbuf(&log);
        std::cout.rdbuf(&log);
    }
    service.statusHandle =
        RegisterServiceCtrlHandlerExW(ptztools::widened(service.name).c_str(), control, &service);
    if (service.statusHandle == nullptr) {
        fail("the service " + service.name +
             " cannot take controls: " + ptztools::windowsErrorText(GetLastError()));
        return;
    }
    service.report(SERVICE_START_PENDING, kStopWaitMs);
    GatewayHooks hooks;
    hooks.serving = [&service](std::function<void(const ptztools::WayOut &)> leave) {
        {
            const std::lock_guard lock(service.mutex);
            service.leave = std::move(leave);
        }
        service.report(SERVICE_RUNNING);
    };
    hooks.ended = [&service] {
        const std::lock_guard lock(service.mutex);
        service.leave = nullptr;
    };
    service.exitStatus = service.gateway(hooks);
    std::cerr.rdbuf(nullptr);
    std::cout.rdbuf(nullptr);
    log.close();
    service.report(SERVICE_STOPPED);
}

} // namespace

std::string defaultServiceLog(const std::string &name, const std::string &configFile)
{
    const auto folder = std::filesystem::absolute(pathOf(configFile)).parent_path();
    return textOf(folder / pathOf(name + ".log"));
}

int installService(const std::string &name, const std::string &configFile,
                   const std::string &logFile)
{
    std::error_code error;
    const auto config = std::filesystem::absolute(pathOf(configFile), error);
    if (error || !std::filesystem::is_regular_file(config, error))
        return fail("service install " + name + ": the configuration file " + configFile +
                    " is not there (the service reads it each time it starts)");
    const auto log = std::filesystem::absolute(pathOf(logFile), error);
    const std::wstring command = quoted(programPath()) + runArguments(name) + L"--config " +
                                 quoted(config.wstring()) + L" --log " + quoted(log.wstring());
    const ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager)
        return fail("service install " + name + ": " + why(GetLastError(), name));
    const std::wstring wideName = ptztools::widened(name);
    const std::wstring display = L"ptzonvif " + wideName;
    const ScHandle service(CreateServiceW(manager.get(), wideName.c_str(), display.c_str(),
                                          SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                          SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(),
                                          nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service)
        return fail("service install " + name + ": " + why(GetLastError(), name));
    std::wstring about =
        L"The cameras of one serial line as one ONVIF PTZ device (" + config.wstring() + L")";
    SERVICE_DESCRIPTIONW description{about.data()};
    ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &description);
    // After a failure (a line that cannot be opened, say), started again
    // five seconds later, twice, then once a minute.
    SC_ACTION actions[] = {
        {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 60000}};
    SERVICE_FAILURE_ACTIONSW failure{};
    failure.dwResetPeriod = 24 * 60 * 60;
    failure.cActions = static_cast<DWORD>(std::size(actions));
    failure.lpsaActions = actions;
    ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_FAILURE_ACTIONS, &failure);
    std::cout << "installed the service " << name << ": starts with Windows, reads "
              << textOf(config) << ", writes " << textOf(log) << "; start it now with: sc start "
              << name << std::endl;
    return kDone;
}

int uninstallService(const std::string &name)
{
    const ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return fail("service uninstall " + name + ": " + why(GetLastError(), name));
    const ScHandle service(
        OpenServiceW(manager.get(), ptztools::widened(name).c_str(),
                     DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG));
    if (!service)
        return fail("service uninstall " + name + ": " + why(GetLastError(), name));
    if (!isGatewayService(service.get(), name))
        return fail("service uninstall " + name + ": the service " + name +
                    " is not a ptzonvif gateway; left alone");
    SERVICE_STATUS status{};
    if (QueryServiceStatus(service.get(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
        // Stopped first: the gateway stops every camera on its way out.
        ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
        const auto deadline = std::chrono::steady_clock::now() + kUninstallStopWait;
        // The service control manager tells a service's state only when
        // asked: asked every 100 ms.
        while (QueryServiceStatus(service.get(), &status) &&
               status.dwCurrentState != SERVICE_STOPPED &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (status.dwCurrentState != SERVICE_STOPPED)
            return fail("service uninstall " + name + ": the service did not stop within " +
                        std::to_string(kUninstallStopWait.count()) + " s; left installed");
        std::cout << "stopped the service " << name << std::endl;
    }
    if (!DeleteService(service.get()))
        return fail("service uninstall " + name + ": " + why(GetLastError(), name));
    std::cout << "removed the service " << name << std::endl;
    return kDone;
}

int runService(const std::string &name, const std::string &logFile,
               const std::function<int(const GatewayHooks &)> &gateway)
{
    Service service;
    service.name = name;
    service.logFile = logFile;
    service.gateway = gateway;
    theService() = &service;
    std::wstring wideName = ptztools::widened(name);
    SERVICE_TABLE_ENTRYW table[] = {{wideName.data(), serviceMain}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherW(table)) {
        const DWORD error = GetLastError();
        theService() = nullptr;
        if (error == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
            return fail("service run is for the service control manager: start the service "
                        "with sc start " +
                        name);
        return fail("service run " + name + ": " + ptztools::windowsErrorText(error));
    }
    theService() = nullptr;
    return service.exitStatus;
}

} // namespace ptzonvif
