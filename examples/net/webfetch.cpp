// The web fetch: "webfetch" starts a second copy of itself as a small web server on
// loopback port 28080 and fetches a page from it with NetWebGetText; "webfetch HOST
// PORT PATH" fetches from the server you name instead. The page is shown as it came.
// R fetches again. Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Web fetch";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

constexpr int32_t kPort = 28080;

// The server copy: answers up to ten requests with a short page over a plain socket.
void Serve() {
    HideScreen();
    SetPauseOnDeactivation(0);  // a hidden window counts as inactive
    SockInit();
    int32_t listener = SockTcpListen(kPort), client = -1, peer, served = 0;
    RtString request;
    for (int32_t frame = 0; frame < 3600 && served < 10 && listener >= 0; ++frame) {  // a minute at most
        if (client < 0) client = SockTcpAccept(listener, peer);
        RtString part;
        if (client >= 0 && SockRecv(client, part, 1024) > 0) request += part;
        if (FindString(request, "\r\n\r\n", 0) >= 0) {
            SockSend(client, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"
                             "Hello from the server copy on loopback.\nIt answered: " + SubString(request, 0, FindString(request, "\r\n", 0)) +
                             "\nat " + PlatformInfo("TIME") + "\n");
            SockClose(client);
            client = -1;
            request = "";
            ++served;
        }
        ShowScreen();
    }
    EndProgram();
}

void GameMain() {
    RtArray<RtString> words;
    int32_t count = SplitString(GetCommandLine(), words, " ");
    if (count >= 2 && words.At(1) == "serve") Serve();
    RtString host = "127.0.0.1", path = "/hello.txt";
    int32_t port = kPort;
    if (count >= 4) {
        host = words.At(1), port = words.At(2).ToInt(), path = words.At(3);
    } else {
        // The working folder is the program's own, so its file name starts it again.
        // The copy's window takes the focus for a moment; this program keeps running meanwhile.
        SetPauseOnDeactivation(0);
        RtArray<RtString> folders;
        int32_t parts = SplitString(words.At(0), folders, "/");
        int32_t started;
        ShellCmd("./" + folders.At(parts - 1) + " serve", 0, 0, started);
    }
    RtString page;
    int32_t attempts = 0;
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        // Until a page came: one try every half second (the server copy needs a moment to start).
        if (page.length == 0 && frame % 30 == 1 && attempts < 20) {
            page = NetWebGetText(host, path, port, 4000, 2000);
            ++attempts;
        }
        if (UpperCase(InKey()) == "R") page = NetWebGetText(host, path, port, 4000, 2000);

        ClearScreen(0x182830);
        Print("GET http://" + host + ":" + NumberToText(port) + path + "   (try " + NumberToText(attempts) + ")", 8, 8);
        RtArray<RtString> lines;
        int32_t shown = SplitString(page, lines, "\n");
        for (int32_t i = 0; i < shown; ++i) Print(lines.At(i), 8, 40 + 12 * i);
        if (page.length == 0) Print("No page yet: " + SockGetLastError(), 8, 40);
        Print("R: fetch again", 8, 460);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
