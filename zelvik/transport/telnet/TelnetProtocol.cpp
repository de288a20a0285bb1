#include "zelvik/transport/telnet/TelnetProtocol.h"

#include <utility>

namespace zelvik::telnet {

namespace {

// TERMINAL-TYPE subcommands (RFC 1091).
constexpr uint8_t ttypeIs = 0;
constexpr uint8_t ttypeSend = 1;

void command(std::string &out, uint8_t verb, uint8_t opt)
{
    out.push_back(char(code::iac));
    out.push_back(char(verb));
    out.push_back(char(opt));
}

// Data inside a subnegotiation doubles IAC like any other data.
void putEscaped(std::string &out, uint8_t byte)
{
    out.push_back(char(byte));
    if (byte == code::iac) out.push_back(char(code::iac));
}

} // namespace

TelnetProtocol::TelnetProtocol(std::string terminalType, uint16_t cols, uint16_t rows)
    : _terminalType(std::move(terminalType)), _cols(cols), _rows(rows)
{ }

bool TelnetProtocol::weOffer(uint8_t opt)
{
    return opt == option::terminalType || opt == option::naws || opt == option::binary ||
        opt == option::suppressGoAhead;
}

bool TelnetProtocol::weAccept(uint8_t opt)
{
    return opt == option::echo || opt == option::suppressGoAhead || opt == option::binary;
}

std::string TelnetProtocol::opening()
{
    std::string out;
    for (uint8_t opt : {option::terminalType, option::naws, option::binary}) {
        _local[opt].asked = true;
        command(out, code::will, opt);
    }
    for (uint8_t opt : {option::suppressGoAhead, option::echo, option::binary}) {
        _remote[opt].asked = true;
        command(out, code::doo, opt);
    }
    return out;
}

std::string TelnetProtocol::nawsMessage() const
{
    std::string out;
    out.push_back(char(code::iac));
    out.push_back(char(code::sb));
    out.push_back(char(option::naws));
    putEscaped(out, uint8_t(_cols >> 8));
    putEscaped(out, uint8_t(_cols & 0xFF));
    putEscaped(out, uint8_t(_rows >> 8));
    putEscaped(out, uint8_t(_rows & 0xFF));
    out.push_back(char(code::iac));
    out.push_back(char(code::se));
    return out;
}

std::string TelnetProtocol::resize(uint16_t cols, uint16_t rows)
{
    _cols = cols;
    _rows = rows;
    return _local[option::naws].on ? nawsMessage() : std::string();
}

void TelnetProtocol::localTurnedOn(uint8_t opt, std::string &answers)
{
    // The size goes out as soon as the server agrees to hear it (RFC 1073).
    if (opt == option::naws) answers += nawsMessage();
}

void TelnetProtocol::onVerb(uint8_t verb, uint8_t opt, std::string &answers)
{
    const bool forUs = verb == code::doo || verb == code::dont;
    Side &side = forUs ? _local[opt] : _remote[opt];
    const bool wantsOn = verb == code::doo || verb == code::will;
    const bool acceptable = forUs ? weOffer(opt) : weAccept(opt);
    const bool asked = std::exchange(side.asked, false);
    if (opt == option::echo && !forUs) _echoRefused = !wantsOn;
    if (wantsOn) {
        if (side.on) return; // already on: no answer (RFC 854, "already in the mode")
        if (!acceptable) {
            // Refused; an answer to a request we made cannot happen here, as we ask for no such.
            command(answers, forUs ? code::wont : code::dont, opt);
            return;
        }
        side.on = true;
        if (!asked) command(answers, forUs ? code::will : code::doo, opt);
        if (forUs) localTurnedOn(opt, answers);
    } else {
        if (!side.on) {
            // Off already, or the refusal of our own request: nothing to answer.
            return;
        }
        side.on = false;
        if (!asked) command(answers, forUs ? code::wont : code::dont, opt);
    }
}

void TelnetProtocol::onSubnegotiation(std::string &answers)
{
    if (_sb.empty()) return;
    const auto opt = uint8_t(_sb[0]);
    // SEND for our terminal type, only once the option is on (RFC 1091); we name one type, so
    // every SEND names it again, which tells the server the list has ended.
    if (opt == option::terminalType && _sb.size() >= 2 && uint8_t(_sb[1]) == ttypeSend &&
        _local[option::terminalType].on) {
        answers.push_back(char(code::iac));
        answers.push_back(char(code::sb));
        answers.push_back(char(option::terminalType));
        answers.push_back(char(ttypeIs));
        for (char c : _terminalType) putEscaped(answers, uint8_t(c));
        answers.push_back(char(code::iac));
        answers.push_back(char(code::se));
    }
}

void TelnetProtocol::putData(uint8_t byte, std::string &data)
{
    if (!_remote[option::binary].on) {
        // CR NUL stands for a bare carriage return.
        if (_afterCr && byte == 0) {
            _afterCr = false;
            return;
        }
        _afterCr = byte == '\r';
    }
    data.push_back(char(byte));
}

TelnetProtocol::Received TelnetProtocol::receive(std::string_view bytes)
{
    Received out;
    for (char c : bytes) {
        const auto byte = uint8_t(c);
        bool again = true;
        while (again) {
            again = false;
            switch (_state) {
            case State::Data:
                if (byte == code::iac) _state = State::Iac;
                else putData(byte, out.data);
                break;
            case State::Iac:
                if (byte == code::iac) {
                    putData(byte, out.data);
                    _state = State::Data;
                } else if (byte >= code::will) {
                    _verb = byte;
                    _state = State::Verb;
                } else if (byte == code::sb) {
                    _sb.clear();
                    _state = State::SbData;
                } else {
                    // NOP, GA, DM, BRK, IP, AO, AYT, EC, EL and unknown commands carry nothing for us.
                    _state = State::Data;
                }
                break;
            case State::Verb:
                onVerb(_verb, byte, out.answers);
                _state = State::Data;
                break;
            case State::SbData:
                if (byte == code::iac) {
                    _state = State::SbIac;
                } else if (_sb.size() >= maxSubnegotiation) {
                    _sb.clear();
                    _state = State::SbDrop;
                } else {
                    _sb.push_back(c);
                }
                break;
            case State::SbIac:
            case State::SbDropIac:
                if (byte == code::iac) {
                    // A doubled IAC is data of the subnegotiation.
                    if (_state == State::SbIac && _sb.size() < maxSubnegotiation) {
                        _sb.push_back(c);
                        _state = State::SbData;
                    } else {
                        _sb.clear();
                        _state = State::SbDrop;
                    }
                } else if (byte == code::se) {
                    if (_state == State::SbIac) onSubnegotiation(out.answers);
                    _sb.clear();
                    _state = State::Data;
                } else {
                    // Any other command cuts the subnegotiation short: drop it and take the
                    // command as it stands.
                    _sb.clear();
                    _state = State::Iac;
                    again = true;
                }
                break;
            case State::SbDrop:
                if (byte == code::iac) _state = State::SbDropIac;
                break;
            }
        }
    }
    return out;
}

std::string TelnetProtocol::encodeInput(std::string_view bytes) const
{
    const bool binary = _local[option::binary].on;
    std::string out;
    out.reserve(bytes.size() + 8);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = uint8_t(bytes[i]);
        if (byte == code::iac) {
            out.push_back(char(code::iac));
            out.push_back(char(code::iac));
        } else if (byte == '\r' && !binary) {
            out.push_back('\r');
            if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') out.push_back('\0');
        } else {
            out.push_back(char(byte));
        }
    }
    return out;
}

} // namespace zelvik::telnet
