// What the Firefox ESR tests share: a proxy that refuses and counts every connection, a profile
// that sends Firefox's to it and switches its background services off, an X server of the test's
// own, and a small WebDriver BiDi client (Firefox's own remote protocol) that drives a page with
// input actions, reads it by scripts and shoots its viewport.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';

export function countingProxy(requests) {
    const server = http.createServer((request, response) => {
        requests.push(`${request.method} ${request.url}`);
        response.writeHead(403);
        response.end();
    });
    server.on('connect', (request, socket) => {
        requests.push(`CONNECT ${request.url}`);
        socket.end('HTTP/1.1 403 Forbidden\r\n\r\n');
    });
    server.on('upgrade', (request, socket) => {
        requests.push(`UPGRADE ${request.url}`);
        socket.destroy();
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export function profilePrefs(port, more = {}) {
    const prefs = {
        'network.proxy.type': 1,
        'network.proxy.http': '127.0.0.1',
        'network.proxy.http_port': port,
        'network.proxy.ssl': '127.0.0.1',
        'network.proxy.ssl_port': port,
        'network.proxy.socks': '127.0.0.1',
        'network.proxy.socks_port': port,
        'network.proxy.socks_remote_dns': true,
        'network.proxy.share_proxy_settings': false,
        'network.proxy.no_proxies_on': '',
        'network.proxy.allow_hijacking_localhost': true,
        'network.trr.mode': 5,
        'network.dns.disablePrefetch': true,
        'network.prefetch-next': false,
        'network.http.speculative-parallel-limit': 0,
        'network.captive-portal-service.enabled': false,
        'network.connectivity-service.enabled': false,
        // Mesa's software rasteriser is the only GL on a virtual screen.
        'webgl.force-enabled': true,
        'layout.css.devPixelsPerPx': '1.0',
        'services.settings.server': 'data:,#remote-settings-dummy/v1',
        'toolkit.telemetry.enabled': false,
        'toolkit.telemetry.unified': false,
        'toolkit.telemetry.archive.enabled': false,
        'toolkit.telemetry.server': 'data:,',
        'toolkit.telemetry.shutdownPingSender.enabled': false,
        'toolkit.telemetry.firstShutdownPing.enabled': false,
        'toolkit.telemetry.newProfilePing.enabled': false,
        'telemetry.fog.test.localhost_port': -1,
        'datareporting.policy.dataSubmissionEnabled': false,
        'datareporting.healthreport.uploadEnabled': false,
        'dom.push.connection.enabled': false,
        'dom.push.serverURL': '',
        'app.normandy.enabled': false,
        'app.normandy.api_url': '',
        'app.update.disabledForTesting': true,
        'geo.provider.network.url': '',
        'browser.region.network.url': '',
        'browser.region.update.enabled': false,
        'browser.shell.checkDefaultBrowser': false,
        'browser.startup.homepage_override.mstone': 'ignore',
        'browser.aboutwelcome.enabled': false,
        'browser.newtabpage.enabled': false,
        'browser.newtab.preload': false,
        'browser.newtabpage.activity-stream.feeds.topsites': false,
        'browser.newtabpage.activity-stream.feeds.section.topstories': false,
        'browser.newtabpage.activity-stream.showSponsored': false,
        'browser.newtabpage.activity-stream.showSponsoredTopSites': false,
        'browser.newtabpage.activity-stream.telemetry': false,
        'browser.topsites.contile.enabled': false,
        'browser.safebrowsing.malware.enabled': false,
        'browser.safebrowsing.phishing.enabled': false,
        'browser.safebrowsing.downloads.enabled': false,
        'browser.safebrowsing.blockedURIs.enabled': false,
        'browser.safebrowsing.update.enabled': false,
        'browser.search.update': false,
        'browser.translations.enable': false,
        'browser.ml.enable': false,
        'browser.sessionstore.resume_from_crash': false,
        'extensions.pocket.enabled': false,
        'extensions.update.enabled': false,
        'extensions.getAddons.cache.enabled': false,
        'extensions.systemAddon.update.enabled': false,
        'extensions.blocklist.enabled': false,
        'identity.fxaccounts.enabled': false,
        'media.gmp-manager.url': '',
        'security.OCSP.enabled': 0,
    };
    return Object.entries({ ...prefs, ...more }).map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`).join('');
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A process of the test's own, ended by its id at the end.
export function start(program, args, env, log) {
    const child = spawn(program, args, { env: { ...process.env, ...env }, stdio: ['ignore', log, log] });
    child.on('error', () => {});
    return child;
}

export async function startXvfb(work, width, height) {
    const displayFile = path.join(work, 'display');
    const out = fs.openSync(displayFile, 'w');
    const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
        { stdio: ['ignore', 'ignore', 'ignore', out] });
    for (let i = 0; i < 100 && fs.readFileSync(displayFile, 'utf8').trim() === ''; ++i) {
        await sleep(100);
    }
    const display = fs.readFileSync(displayFile, 'utf8').trim();
    if (display === '') {
        throw new Error('Xvfb did not start');
    }
    return { server, display: `:${display}` };
}

// What a Firefox test runs around the browser: the counting proxy, and an X server with a window
// manager whose output goes to the test's log; stop() ends the three.
export async function ownScreen(work, width, height) {
    const requests = [];
    const proxy = await countingProxy(requests);
    const { server: xvfb, display } = await startXvfb(work, width, height);
    const log = path.join(work, 'firefox.log');
    const windowManager = start('openbox', [], { DISPLAY: display }, fs.openSync(log, 'a'));
    return {
        requests,
        port: proxy.address().port,
        display,
        log,
        stop: () => {
            windowManager.kill('SIGTERM');
            xvfb.kill('SIGTERM');
            proxy.close();
        },
    };
}

export const rgbaOfPng = (png) => spawnSync('convert', ['png:-', '-depth', '8', 'rgba:-'], { input: png, maxBuffer: 256 << 20 }).stdout;

// Firefox on the display, its BiDi server on a free port, and a session in its one tab. Needs
// node's WebSocket (node 20: --experimental-websocket).
export async function startFirefoxBidi(firefox, work, display, prefs, log) {
    const port = await new Promise((resolve) => {
        const probe = net.createServer();
        probe.listen(0, '127.0.0.1', () => {
            const free = probe.address().port;
            probe.close(() => resolve(free));
        });
    });
    const profile = fs.mkdtempSync(path.join(work, 'profile-'));
    fs.writeFileSync(path.join(profile, 'user.js'), prefs);
    const browser = spawn(firefox, ['--profile', profile, '--no-remote', `--remote-debugging-port=${port}`, 'about:blank'],
        { env: { ...process.env, DISPLAY: display, HOME: work, MOZ_REMOTE_SETTINGS_DEVTOOLS: '1' }, stdio: ['ignore', 'pipe', 'pipe'] });
    let said = '';
    const logFile = fs.openSync(log, 'a');
    const outputClosed = new Promise((resolve) => browser.on('close', resolve));
    await new Promise((resolve, reject) => {
        const listen = (data) => {
            said += data;
            fs.writeSync(logFile, data);
            if (/WebDriver BiDi listening/.test(said)) {
                resolve();
            }
        };
        browser.stdout.on('data', listen);
        browser.stderr.on('data', listen);
        browser.on('exit', () => reject(new Error(`Firefox ended before its BiDi server started: ${said.slice(-300)}`)));
    });
    const socket = new WebSocket(`ws://127.0.0.1:${port}/session`);
    await new Promise((resolve) => socket.addEventListener('open', resolve));
    let next = 0;
    const waiting = new Map();
    socket.addEventListener('message', (event) => {
        const message = JSON.parse(event.data);
        if (message.id !== undefined && waiting.has(message.id)) {
            waiting.get(message.id)(message);
            waiting.delete(message.id);
        }
    });
    const send = (method, params) => new Promise((resolve, reject) => {
        const id = ++next;
        waiting.set(id, (message) => (message.type === 'error' ? reject(new Error(`${method}: ${message.error}: ${message.message}`)) : resolve(message.result)));
        socket.send(JSON.stringify({ id, method, params }));
    });
    await send('session.new', { capabilities: {} });
    const context = (await send('browsingContext.getTree', {})).contexts[0].context;
    const evaluate = async (expression) => {
        const result = await send('script.evaluate', { expression, target: { context }, awaitPromise: true, serializationOptions: { maxObjectDepth: 4 } });
        if (result.type === 'exception') {
            throw new Error(`${expression.slice(0, 80)}: ${result.exceptionDetails.text}`);
        }
        return plain(result.result);
    };
    const waitFor = async (expression, what) => {
        for (let i = 0; i < 600; ++i) {
            if (await evaluate(expression)) {
                return;
            }
            await sleep(50);
        }
        throw new Error(`Firefox: never ${what}`);
    };
    const open = (url) => send('browsingContext.navigate', { context, url, wait: 'complete' });
    // Two animation frames: what the page drew last is on the screen.
    const settle = () => evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
    const screenshot = async () => Buffer.from((await send('browsingContext.captureScreenshot', { context })).data, 'base64');
    return {
        send,
        evaluate,
        // Polls the expression until it is true; the page's state, never a guessed time.
        waitFor,
        open,
        // The exported page opened afresh (from a blank one, so that a new hash loads it again),
        // once its globe is drawn; a page that failed ends the test with its line.
        openGlobe: async (url) => {
            await open('about:blank');
            await open(url);
            await waitFor("performance.getEntriesByName('globe-drawn').length > 0 || !!document.getElementById('failure')", 'drew the globe');
            const failure = await evaluate("document.getElementById('failure')?.textContent ?? ''");
            if (failure) {
                throw new Error(`Firefox: the page failed: ${failure}`);
            }
        },
        viewport: (width, height, devicePixelRatio = 1) =>
            send('browsingContext.setViewport', { context, viewport: { width, height }, devicePixelRatio }),
        actions: (actions) => send('input.performActions', { context, actions }),
        settle,
        // The viewport's RGBA bytes once the last frame is on the screen.
        settledShot: async () => {
            await settle();
            return rgbaOfPng(await screenshot());
        },
        // Ends Firefox and waits until its output is closed too, before the log is.
        close: async () => {
            socket.close();
            browser.kill('SIGTERM');
            await outputClosed;
            fs.closeSync(logFile);
        },
    };
}

// A BiDi remote value as a plain value.
function plain(value) {
    switch (value.type) {
        case 'array':
            return value.value.map(plain);
        case 'object':
            return Object.fromEntries(value.value.map(([key, item]) => [key, plain(item)]));
        case 'undefined':
        case 'null':
            return null;
        default:
            return value.value;
    }
}
