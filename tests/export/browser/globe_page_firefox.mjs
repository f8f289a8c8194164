// The .html export in Debian's Firefox ESR, opened from file:// in kiosk mode on an X server of
// its own (500 x 500, the viewer's window): Firefox's --screenshot shoots before WebGL has drawn,
// so the screen itself is grabbed until the frame holds still. Its first frame is held against the
// viewer's screenshot with the limits of the other browser tests; a page's GeoJSON lines land on
// the lines of its atlas's picture.
//
// What is counted as a request: the profile sends every http, https and WebSocket connection,
// localhost's too, and DNS through a proxy that the test runs; the proxy refuses and counts each
// one, whoever makes it. Firefox's own background services (remote settings, telemetry, push,
// captive portal detection, safe browsing, updates) are switched off in the profile, so that the
// count is the page's. The page itself forbids every load with its Content-Security-Policy.
// Usage: node globe_page_firefox.mjs BUILD_DIR SOURCE_DIR EXPORTER
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { bandLines, check, checkLinesOnBands, compare, discLimit, discOf, failed, findOnPath, fixed, inBoxes,
    meanLimit, run, viewerOverlay, writeBandPicture } from './browser_support.mjs';

const [build, source, exporter] = process.argv.slice(2);
const size = 500;
// The page's text and buttons besides the viewer's overlay: its six lines at the top left, its
// two hints at the bottom left and its column of five buttons at the bottom right (396, 389 to
// 496, 496 in Chromium), with a margin.
const pageText = [[0, 0, 170, 86], [0, 466, 360, 500], [390, 380, 500, 500]];
const excluded = inBoxes([...viewerOverlay, ...pageText]);

function countingProxy(requests) {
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

function profilePrefs(port) {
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
    return Object.entries(prefs).map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`).join('');
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A process of the test's own, ended by its id at the end.
function start(program, args, env, log) {
    const child = spawn(program, args, { env: { ...process.env, ...env }, stdio: ['ignore', log, log] });
    child.on('error', () => {});
    return child;
}

async function startXvfb(work) {
    const displayFile = path.join(work, 'display');
    const out = fs.openSync(displayFile, 'w');
    const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${size}x${size}x24`, '-nolisten', 'tcp'],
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

// RGBA bytes of a picture file, or of the whole screen.
const rgbaOf = (args, env = {}) => spawnSync(args[0], [...args.slice(1), '-depth', '8', 'rgba:-'],
    { env: { ...process.env, ...env }, maxBuffer: 64 << 20 }).stdout;

async function main() {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'polyorb-firefox-'));
    const firefox = findOnPath(['firefox-esr', 'firefox']);
    const mesh = ['--level', '8', '--smooth'];
    run(exporter, [...mesh, '--png', '-o', path.join(work, 'sphere_png.html')]);
    run(exporter, [...mesh, '-o', path.join(work, 'sphere.html')]);
    run(exporter, [...mesh, '--jpeg', '90', '-o', path.join(work, 'sphere.glb')]);
    // The JPEG inside the page, for the viewer to show the same atlas.
    const glb = fs.readFileSync(path.join(work, 'sphere.glb'));
    const json = JSON.parse(glb.subarray(20, 20 + glb.readUInt32LE(12)).toString('utf8'));
    const view = json.bufferViews[json.images[0].bufferView];
    const binStart = 20 + glb.readUInt32LE(12) + 8;
    fs.writeFileSync(path.join(work, 'atlas.jpg'), glb.subarray(binStart + view.byteOffset, binStart + view.byteOffset + view.byteLength));
    const screenshot = (name, args) => {
        run(path.join(source, 'tools', 'screenshot.sh'), [build, path.join(work, name), '--', ...args]);
        return rgbaOf(['convert', path.join(work, name)]);
    };

    writeBandPicture(path.join(work, 'bands.bmp'));
    fs.writeFileSync(path.join(work, 'lines.json'), JSON.stringify({ type: 'FeatureCollection', features: bandLines }));
    const bandPage = ['--level', '8', '--smooth', '--no-wire', '--png', '--from', path.join(work, 'bands.bmp')];
    run(exporter, [...bandPage, '-o', path.join(work, 'bands.html')]);
    run(exporter, [...bandPage, '--geojson', path.join(work, 'lines.json'), '-o', path.join(work, 'lines.html')]);

    // The viewer's frames first, before the test's own X server is up.
    const pages = [['sphere_png.html', mesh], ['sphere.html', [...mesh, '--atlas', path.join(work, 'atlas.jpg')]]]
        .map(([name, viewerArgs]) => ({ name, viewer: screenshot(`viewer_${name}.png`, viewerArgs) }));

    const requests = [];
    const proxy = await countingProxy(requests);
    const { server: xvfb, display } = await startXvfb(work);
    const log = fs.openSync(path.join(work, 'firefox.log'), 'w');
    const windowManager = start('openbox', [], { DISPLAY: display }, log);
    // The frame of a page once the globe is there and two grabs a second apart agree; null when it
    // never comes.
    const firefoxFrame = async (name) => {
        const profile = fs.mkdtempSync(path.join(work, 'profile-'));
            fs.writeFileSync(path.join(profile, 'user.js'), profilePrefs(proxy.address().port));
        const browser = start(firefox, ['--profile', profile, '--no-remote', '--kiosk', `file://${path.join(work, name)}`],
            { DISPLAY: display, HOME: work, MOZ_REMOTE_SETTINGS_DEVTOOLS: '1' }, log);
        let frame = null;
        let previous = null;
        for (let i = 0; i < 90 && frame === null; ++i) {
            await sleep(1000);
            const grab = rgbaOf(['import', '-window', 'root'], { DISPLAY: display });
            const disc = grab.length === size * size * 4 ? discOf(grab, size, size, excluded) : { radius: 0 };
            if (disc.radius > 150 && previous !== null && previous.equals(grab)) {
                frame = grab;
            }
            previous = grab;
        }
        // Late requests would come now.
        await sleep(2000);
        browser.kill('SIGTERM');
        await new Promise((resolve) => (browser.exitCode !== null ? resolve() : browser.on('exit', resolve)));
        if (!check(frame !== null, `Firefox: ${name} shows the globe`)) {
            fs.writeFileSync(path.join(work, `grab_${name}.rgba`), previous || Buffer.alloc(0));
        }
        return frame;
    };
    try {
        for (const { name, viewer } of pages) {
            const frame = await firefoxFrame(name);
            if (frame === null) {
                continue;
            }
            const viewerDisc = discOf(viewer, size, size, excluded);
            const disc = discOf(frame, size, size, excluded);
            const offset = Math.max(Math.abs(disc.x - viewerDisc.x), Math.abs(disc.y - viewerDisc.y),
                Math.abs(disc.radius - viewerDisc.radius));
            check(offset <= discLimit, `Firefox: ${name}: the disc (${disc.x.toFixed(2)}, ${disc.y.toFixed(2)}) radius ` +
                `${disc.radius.toFixed(2)} is the viewer's (${viewerDisc.x.toFixed(2)}, ${viewerDisc.y.toFixed(2)}) ` +
                `radius ${viewerDisc.radius.toFixed(2)} within ${discLimit} px`);
            const means = compare(viewer, frame, size, viewerDisc, excluded);
            check(means.every((mean) => mean <= meanLimit), `Firefox: ${name}'s first frame: mean absolute ` +
                `difference ${fixed(means)} of 255 per channel from the viewer's, at most ${meanLimit}`);
            if (failed()) {
                fs.writeFileSync(path.join(work, `frame_${name}.rgba`), frame);
            }
        }
        // The GeoJSON lines on the picture's lines, as in Chromium (globe_layers_test.mjs).
        const [plain, drawn] = [await firefoxFrame('bands.html'), await firefoxFrame('lines.html')];
        if (plain !== null && drawn !== null) {
            checkLinesOnBands('Firefox', plain, drawn, size);
        }
        check(requests.length === 0, `Firefox: no request reached the proxy (${requests.length}) ${requests.slice(0, 3).join(', ')}`);
    } finally {
        windowManager.kill('SIGTERM');
        xvfb.kill('SIGTERM');
        proxy.close();
    }
    if (failed()) {
        console.log(`the files are kept in ${work}`);
        process.exit(1);
    }
    fs.rmSync(work, { recursive: true, force: true });
}

main().catch((error) => {
    console.error(`Firefox globe page test failed: ${error.stack || error}`);
    process.exit(1);
});
