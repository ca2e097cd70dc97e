// The language's network commands, on the runtime's one session
// (netSession), and the session-level calls they are made of.
#pragma once
#include <cstdint>

#include "net/NetSession.h"
#include "runtime/RuntimeString.h"

double HOSTSESSION(const RuntimeString& port);
double JOINSESSION(const RuntimeString& address, const RuntimeString& port);
RuntimeString ADDPLAYER(const RuntimeString& name);
RuntimeString TAKEMESSAGE(const RuntimeString& playerId);
double COUNTPLAYERS();
RuntimeString LOOKUPPLAYERID(double index);
RuntimeString LOOKUPPLAYERNAME(const RuntimeString& playerId);
double DROPPLAYER(const RuntimeString& playerId);
double POSTMESSAGE(const RuntimeString& sender, const RuntimeString& receiver, const RuntimeString& text);
RuntimeString LISTADDRESSES();
RuntimeString QUERYMESSAGESENDER();

// A port given as text: its number's low 16 bits when above 0, else 26000.
uint16_t NetPortFromText(const char* text);

// Ends any session and hosts one at port (0: an ephemeral port). 1 or 0.
int HostSession(NetSession& session, uint16_t port);
// Ends any session and joins the host at address ("" = this machine). 1 or 0.
int JoinSession(NetSession& session, const char* address, uint16_t port);

// The port LISTADDRESSES opens and reports (tests set 0 for an ephemeral one).
extern uint16_t netListAddressesPort;
