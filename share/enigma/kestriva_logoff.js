/* jslint node: true */
'use strict';

//  KESTRIVA for ENiGMA½: the logoff time of every call.
//
//  Copy this file into ENiGMA½'s mods/ folder and restart the BBS. At each
//  logoff (a menu logoff, a hang-up or an idle logout alike) it runs
//
//      kestriva-callers [--file FILE] end --node N
//
//  for the node the caller logged in on, which writes the logoff time into
//  that node's open call in LASTCALL.BBS. UserLogoff names the session, not
//  the node, so the node is noted at UserLogin.
//
//  Optional, in config/config.hjson:
//
//      kestriva: {
//          callers: /usr/local/bin/kestriva-callers    //  default: found on PATH
//          file: /srv/bbs/ra/LASTCALL.BBS              //  default: RA of the BBS's environment
//      }
//
//  The program is run directly (no shell); a failure is written to ENiGMA½'s
//  log and never stops the logoff.

const { execFile } = require('child_process');
const path = require('path');

const enigmaCore = path.join(__dirname, '..', 'core');

exports.moduleInfo = {
    name: 'KESTRIVA logoff',
    desc: 'Writes each caller\'s logoff time into KESTRIVA\'s LASTCALL.BBS',
    author: 'KESTRIVA',
};

function requireCore(name) {
    return require(path.join(enigmaCore, name));
}

function log() {
    try {
        return requireCore('logger.js').log;
    } catch (e) {
        return undefined;
    }
}

function settings() {
    try {
        const config = requireCore('config.js').get();
        return (config && config.kestriva) || {};
    } catch (e) {
        return {};
    }
}

//  The node of the connection that holds this user.
function nodeOfUser(user) {
    const connections = requireCore('client_connections.js').clientConnections || [];
    const client = connections.find(
        c => c.user === user || (c.session && user.sessionId && c.session.uniqueId === user.sessionId)
    );
    return client ? client.node : undefined;
}

function sessionKey(user) {
    return user && (user.sessionId || user.userId);
}

function endCall(node) {
    const own = settings();
    const program = own.callers || 'kestriva-callers';
    const args = own.file ? ['--file', String(own.file)] : [];
    args.push('end', '--node', String(node));
    execFile(program, args, { timeout: 30000 }, (err, stdout, stderr) => {
        const logger = log();
        if (err && logger) {
            logger.warn(
                { node, program, error: err.message, stderr: String(stderr).trim() },
                'KESTRIVA: the logoff time was not recorded'
            );
        }
    });
}

exports.moduleInitialize = (initInfo, cb) => {
    const events = initInfo.events;
    const systemEvents = events.getSystemEvents();
    const nodeOfSession = new Map();

    events.on(systemEvents.UserLogin, e => {
        const key = sessionKey(e && e.user);
        if (key === undefined) {
            return;
        }
        const node = nodeOfUser(e.user);
        if (node !== undefined) {
            nodeOfSession.set(key, node);
        }
    });

    events.on(systemEvents.UserLogoff, e => {
        const key = sessionKey(e && e.user);
        if (!nodeOfSession.has(key)) {
            return;
        }
        const node = nodeOfSession.get(key);
        nodeOfSession.delete(key);
        endCall(node);
    });

    return cb(null);
};
