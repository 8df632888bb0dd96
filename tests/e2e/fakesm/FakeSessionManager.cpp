// A session manager of the smallest kind (X11 session management, XSMP) for
// the end-to-end tests: it takes clients on this machine only, and ends the
// session when told to.
//
// Prints "SESSION_MANAGER=<address>" once it listens, then one line per
// event: "registered" when a client has registered, "saved" when a client
// has saved its data, "closed" when a client's connection has closed.
// Reads commands on standard input, one a line, each for every client:
//   end            asks it to save for a session that ends (SaveYourself
//                  with shutdown, local data), then, once it has saved, tells
//                  it to die
//   save           a checkpoint: asks it to save (SaveYourself without
//                  shutdown, all of its data); once it has saved, the save is
//                  complete and the session goes on
//   end-cancelled  a log-out that is then cancelled: asks it to save for a
//                  session that ends, then, once it has saved, tells it that
//                  the shutdown is cancelled
//   die            tells it to die
// It ends when its standard input closes.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<SmsConn> g_clients;

// What follows a client's save.
enum class AfterSave { Die, Complete, CancelShutdown };
std::map<SmsConn, AfterSave> g_afterSave;

void say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

Status registerClient(SmsConn conn, SmPointer, char* previousId)
{
    char* id = SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id);
    std::free(id);
    std::free(previousId);
    say("registered");
    return 1;
}

void interactRequest(SmsConn conn, SmPointer, int) { SmsInteract(conn); }
void interactDone(SmsConn, SmPointer, Bool) { }
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) { }
void phase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }

void saveYourselfDone(SmsConn conn, SmPointer, Bool)
{
    say("saved");
    const auto after = g_afterSave.find(conn);
    const AfterSave what = after == g_afterSave.end() ? AfterSave::Die : after->second;
    if (after != g_afterSave.end())
        g_afterSave.erase(after);
    switch (what) {
    case AfterSave::Die:
        SmsDie(conn);
        break;
    case AfterSave::Complete:
        SmsSaveComplete(conn);
        break;
    case AfterSave::CancelShutdown:
        SmsShutdownCancelled(conn);
        break;
    }
}

// Asks every client to save, and what then follows.
void saveAll(int type, bool shutdown, AfterSave then)
{
    for (SmsConn client : g_clients) {
        g_afterSave[client] = then;
        SmsSaveYourself(client, type, shutdown ? True : False, SmInteractStyleNone, False);
    }
}

void closeConnection(SmsConn conn, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    for (auto it = g_clients.begin(); it != g_clients.end(); ++it) {
        if (*it == conn) {
            g_clients.erase(it);
            break;
        }
    }
    g_afterSave.erase(conn);
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    say("closed");
}

void setProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status newClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    g_clients.push_back(conn);
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
        | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
        | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = phase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    return 1;
}

// Clients of this machine only, without a cookie.
Bool localClient(char* hostName) { return hostName && std::strncmp(hostName, "local/", 6) == 0; }

} // namespace

int main()
{
    char error[256] = "";
    if (!SmsInitialize("quorvane-test", "1.0", newClient, nullptr, localClient, sizeof error, error)) {
        std::fprintf(stderr, "fake session manager: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "fake session manager: %s\n", error);
        return 1;
    }
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        char* id = IceGetListenConnectionString(listeners[i]);
        if (id && std::strncmp(id, "local/", 6) == 0) {
            IceSetHostBasedAuthProc(listeners[i], localClient);
            local.push_back(listeners[i]);
        }
        std::free(id);
    }
    if (local.empty()) {
        std::fprintf(stderr, "fake session manager: no local transport\n");
        IceFreeListenObjs(count, listeners);
        return 1;
    }
    char* address = IceComposeNetworkIdList(int(local.size()), local.data());
    std::printf("SESSION_MANAGER=%s\n", address);
    std::fflush(stdout);
    std::free(address);

    std::vector<IceConn> connections;
    std::string input;
    for (;;) {
        std::vector<pollfd> fds { { STDIN_FILENO, POLLIN, 0 } };
        for (IceListenObj listener : local)
            fds.push_back({ IceGetListenConnectionNumber(listener), POLLIN, 0 });
        for (IceConn connection : connections)
            fds.push_back({ IceConnectionNumber(connection), POLLIN, 0 });
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;

        if (fds[0].revents) {
            char buffer[64];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                // The test is done with it.
                for (IceConn connection : connections)
                    IceCloseConnection(connection);
                IceFreeListenObjs(count, listeners);
                return 0;
            }
            input.append(buffer, size_t(n));
            for (size_t end; (end = input.find('\n')) != std::string::npos;) {
                const std::string command = input.substr(0, end);
                input.erase(0, end + 1);
                if (command == "end") {
                    saveAll(SmSaveLocal, true, AfterSave::Die);
                } else if (command == "save") {
                    saveAll(SmSaveBoth, false, AfterSave::Complete);
                } else if (command == "end-cancelled") {
                    saveAll(SmSaveBoth, true, AfterSave::CancelShutdown);
                } else if (command == "die") {
                    for (SmsConn client : g_clients)
                        SmsDie(client);
                }
            }
        }
        // Connections accepted below have no entry in fds yet: they are
        // first polled on the next round.
        const size_t polled = connections.size();
        for (size_t i = 0; i < local.size(); ++i) {
            if (!fds[1 + i].revents)
                continue;
            IceAcceptStatus status;
            IceConn connection = IceAcceptConnection(local[i], &status);
            if (!connection)
                continue;
            while (IceConnectionStatus(connection) == IceConnectPending)
                IceProcessMessages(connection, nullptr, nullptr);
            if (IceConnectionStatus(connection) == IceConnectAccepted)
                connections.push_back(connection);
            else
                IceCloseConnection(connection);
        }
        const size_t first = 1 + local.size();
        std::vector<IceConn> open;
        for (size_t i = 0; i < connections.size(); ++i) {
            IceConn connection = connections[i];
            if (i >= polled || !fds[first + i].revents) {
                open.push_back(connection);
                continue;
            }
            switch (IceProcessMessages(connection, nullptr, nullptr)) {
            case IceProcessMessagesSuccess:
                open.push_back(connection);
                break;
            case IceProcessMessagesIOError:
                // Gone without closing its session first.
                IceSetShutdownNegotiation(connection, False);
                IceCloseConnection(connection);
                break;
            case IceProcessMessagesConnectionClosed:
                break; // closed by its client
            }
        }
        connections = open;
    }
}
