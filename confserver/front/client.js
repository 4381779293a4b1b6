// How the gate names a loopback client's local user to the local gate and
// the edge. The users of this machine share its loopback addresses, and any
// of them may take any address of 127.0.0.0/8, so that an address would let
// one of them hold the share of every other: a loopback client is the local
// user who owns the connecting socket, as the kernel names him while the
// socket is open (owner.lua). A peer that has closed its socket already has
// no owner left: those are one client, "loopback".
//
// The gate's PROXY line to the local gate (and the local gate's to the edge,
// on the edge's socket of local users) carries the user's number where the
// front's own address would stand, which nobody after reads: for a peer gone
// 4294967295, (uid_t) -1, which no user has. Only the gate reaches those
// sockets.
var noUser = '4294967295';

// The gate, before it passes a loopback connection on: whose it is, asked of
// owner.lua at the socket $ownerSocket names, into $owner. Others pass at once.
function findOwner(s) {
    var v = s.variables;
    if (v.client !== '') {
        s.done();
        return;
    }
    var query = 'address=' + v.remote_addr + '&port=' + v.remote_port + '&server=' + v.server_addr +
                '&serverPort=' + v.server_port;
    ngx.fetch('http://unix:' + v.ownerSocket + ':/owner?' + query, {headers: {Host: 'front'}})
        .then(function (reply) {
            return reply.status == 200 ? reply.text() : '';
        })
        .then(function (owner) {
            v.owner = /^[0-9]{1,10}$/.test(owner) && owner != noUser ? owner : noUser;
            s.done();
        })
        .catch(function () {
            v.owner = noUser;
            s.done();
        });
}

// Sends `line` instead of the PROXY line nginx writes as the way on opens.
function replaceLine(s, line) {
    s.on('upload', function (data, flags) {
        s.send(line, flags);
        // The client's bytes go as they come.
        s.off('upload');
    });
}

function lineOf(source, owner, sourcePort, serverPort) {
    return 'PROXY ' + (source.indexOf(':') < 0 ? 'TCP4 ' : 'TCP6 ') + source + ' ' + owner + ' ' + sourcePort + ' ' +
           serverPort + '\r\n';
}

// The gate: a loopback client's line names its owner; another's is nginx's.
function nameOwner(s) {
    var v = s.variables;
    if (v.owner) {
        replaceLine(s, lineOf(v.remote_addr, v.owner, v.remote_port, v.server_port));
    }
}

// The local gate: the gate's line as it came (nginx would write the local
// gate's own socket).
function passOn(s) {
    var v = s.variables;
    replaceLine(s, lineOf(v.proxy_protocol_addr, v.proxy_protocol_server_addr, v.proxy_protocol_port,
                          v.proxy_protocol_server_port));
}

export default {findOwner, nameOwner, passOn};
