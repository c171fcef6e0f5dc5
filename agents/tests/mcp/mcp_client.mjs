// Drives the IDE's MCP servers with the official MCP TypeScript SDK client,
// as Claude Code (WebSocket) and Codex (HTTP) would.
//   node --experimental-websocket mcp_client.mjs ws|http URL TOKEN CALLS.json
// CALLS.json is an array of {name, arguments}; prints one JSON object with
// the server's answer to initialize, the tool names and each call's result.
import { readFileSync } from 'node:fs';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

const [mode, url, token, callsFile] = process.argv.slice(2);
const calls = JSON.parse(readFileSync(callsFile, 'utf8'));

// The SDK's own WebSocket transport cannot send the IDE's token header;
// this one is the same transport with it.
class TokenWebSocketTransport {
  constructor(address, key) { this.address = address; this.key = key; }
  start() {
    return new Promise((resolve, reject) => {
      this.socket = new WebSocket(this.address, {
        protocols: ['mcp'],
        headers: { 'x-claude-code-ide-authorization': this.key },
      });
      this.socket.onerror = (e) => { reject(new Error('websocket error: ' + (e.message || e.type))); this.onerror?.(e); };
      this.socket.onopen = () => resolve();
      this.socket.onclose = () => this.onclose?.();
      this.socket.onmessage = (event) => {
        let message;
        try { message = JSON.parse(event.data); } catch (e) { this.onerror?.(e); return; }
        // The IDE's own notifications (selection_changed) are not MCP ones.
        if (message.method === 'selection_changed') return;
        this.onmessage?.(message);
      };
    });
  }
  async close() { this.socket?.close(); }
  async send(message) { this.socket.send(JSON.stringify(message)); }
}

const transport = mode === 'ws'
  ? new TokenWebSocketTransport(url, token)
  : new StreamableHTTPClientTransport(new URL(url), { requestInit: { headers: { 'x-ide-auth': token } } });
const client = new Client({ name: 'corvane-test', version: '1.0.0' });
const out = { results: [] };
try {
  await client.connect(transport);
  out.server = client.getServerVersion();
  out.tools = (await client.listTools()).tools.map((t) => t.name);
  for (const call of calls) {
    try {
      const r = await client.callTool({ name: call.name, arguments: call.arguments ?? {} });
      out.results.push({ name: call.name, isError: !!r.isError, texts: r.content.map((c) => c.text) });
    } catch (e) {
      out.results.push({ name: call.name, thrown: String(e.message || e) });
    }
  }
  await client.close();
} catch (e) {
  out.error = String(e.message || e);
}
// A pipe takes 64 KiB at once: exit only once all of it is written, or the
// answer is cut there.
process.stdout.write(JSON.stringify(out), () => process.exit(0));
