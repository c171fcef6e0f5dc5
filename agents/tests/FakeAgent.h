#pragma once

// The stand-in "claude" and "codex" the launch tests start: a small node
// program that records its arguments, folder and environment in
// CORVANE_FAKE_OUT and connects back to the IDE's MCP server with the SDK
// client (CORVANE_MCP_CLIENT), as the real agents do. With CORVANE_FAKE_STAY
// set it keeps running.

#include "testing/TestFolders.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace agenttest {

inline constexpr char kFakeAgent[] = R"JS(#!/usr/bin/env node
const fs = require('fs'), path = require('path'), { execFileSync } = require('child_process');
const name = path.basename(process.argv[1]);
const outDir = process.env.CORVANE_FAKE_OUT;
const args = process.argv.slice(2);
const env = {};
for (const k of ['ENABLE_IDE_INTEGRATION', 'CLAUDE_CODE_SSE_PORT', 'ASTRAVO_CODEX_IDE_TOKEN'])
  env[k] = process.env[k] ?? null;
fs.writeFileSync(path.join(outDir, name + '.launch.json'), JSON.stringify({ args, cwd: process.cwd(), env }));
let mode, url, token;
if (name === 'claude') {
  const port = process.env.CLAUDE_CODE_SSE_PORT;
  const lock = JSON.parse(fs.readFileSync(path.join(process.env.CLAUDE_CONFIG_DIR, 'ide', port + '.lock'), 'utf8'));
  mode = 'ws'; url = 'ws://127.0.0.1:' + port; token = lock.authToken;
} else {
  const cfg = args[args.indexOf('-c') + 1];
  url = /url="([^"]+)"/.exec(cfg)[1]; token = process.env.ASTRAVO_CODEX_IDE_TOKEN; mode = 'http';
}
const calls = path.join(outDir, name + '.calls.json');
fs.writeFileSync(calls, process.env.CORVANE_FAKE_CALLS || '[]');
const r = execFileSync(process.execPath, ['--experimental-websocket', process.env.CORVANE_MCP_CLIENT, mode, url, token, calls],
                       { encoding: 'utf8' });
fs.writeFileSync(path.join(outDir, name + '.client.json'), r);
console.log('fake ' + name + ' connected');
if (process.env.CORVANE_FAKE_STAY) setInterval(() => {}, 1000);
)JS";

// Writes the stand-in as the executable Bin/Name.
inline void installFakeAgent(const QString &Bin, const char *Name)
{
    const QString path = Bin + u'/' + QLatin1String(Name);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(kFakeAgent);
    f.close();
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The environment the stand-ins run in, under Base: Bin first on PATH, a
// home and an agent configuration folder of their own, Out for their reports
// and the SDK client they connect with. Set is the test's environment setter.
template <typename TSet>
void useFakeAgentEnvironment(TSet Set, const QString &Base, const QString &Bin, const QString &Out)
{
    Set("HOME", (Base + QStringLiteral("/home")).toUtf8());
    Set("PATH", (Bin + u':' + qEnvironmentVariable("PATH")).toUtf8());
    Set("CLAUDE_CONFIG_DIR", (Base + QStringLiteral("/claude")).toUtf8());
    Set("CORVANE_FAKE_OUT", Out.toUtf8());
    Set("CORVANE_MCP_CLIENT", (testing_support::testDir() + "/mcp/mcp_client.mjs").toUtf8());
}

} // namespace agenttest
