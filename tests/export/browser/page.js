// Runs in the browser: loads an exported file with three.js's GLTFLoader, as it is, and draws it
// either as the viewer's first frame or from glTF's default front. The test drives it through
// window.drawViewerFrame, window.drawDefaultFront and window.picturePixels.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

// The viewer works on the bytes of its picture and its frame: no colour conversion anywhere.
THREE.ColorManagement.enabled = false;

const size = 500;  // the viewer's window
const canvas = document.createElement('canvas');
document.body.appendChild(canvas);
const renderer = new THREE.WebGLRenderer({ canvas, antialias: false, preserveDrawingBuffer: true });
renderer.setPixelRatio(1);
renderer.setSize(size, size, false);
renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
renderer.setClearColor(0x000000, 1);

// gluPerspective(45, 1, 1, 1000) at viewDistance 3 (viewer/on_reshape.cpp, app_state.cpp): also
// glTF's default front, a camera on +Z looking at the origin with +Y up.
function viewerCamera() {
    const camera = new THREE.PerspectiveCamera(45, 1, 1, 1000);
    camera.position.set(0, 0, 3);
    camera.lookAt(0, 0, 0);
    return camera;
}

// OpenGL's fixed pipeline as viewer/fixed_gl_state.cpp and on_display.cpp set it, per vertex:
// light 0 from the eye's +Z (ambient 0.3, diffuse 0.7, specular 1), the material's ambient 0.2,
// diffuse 0.8, specular 1 with shininess 128, the default scene ambient 0.2, a viewer at infinity
// (half vector +Z); the colour clamped, then modulated by the texture. The viewer's frame shows the
// sphere opaque (its pixels are the lit texel, not 0.8 of it), so it is drawn opaque here too.
const vertexShader = `
varying vec3 lit;
varying vec2 texCoord;
void main() {
    vec3 n = normalize(normalMatrix * normal);
    float diffuse = max(dot(n, vec3(0.0, 0.0, 1.0)), 0.0);
    float specular = diffuse > 0.0 ? pow(diffuse, 128.0) : 0.0;
    lit = clamp(vec3(0.2 * 0.2 + 0.3 * 0.2 + 0.7 * 0.8 * diffuse + specular), 0.0, 1.0);
    texCoord = uv;
    gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;
const fragmentShader = `
uniform sampler2D atlas;
varying vec3 lit;
varying vec2 texCoord;
void main() {
    gl_FragColor = vec4(texture2D(atlas, texCoord).rgb * lit, 1.0);
}`;

function load(url) {
    return new Promise((resolve, reject) => new GLTFLoader().load(url, resolve, undefined, reject));
}

function pixelsOfCanvas() {
    const gl = renderer.getContext();
    const bottomUp = new Uint8Array(size * size * 4);
    gl.readPixels(0, 0, size, size, gl.RGBA, gl.UNSIGNED_BYTE, bottomUp);
    const rows = new Uint8Array(size * size * 4);
    for (let y = 0; y < size; ++y) {
        rows.set(bottomUp.subarray((size - 1 - y) * size * 4, (size - y) * size * 4), y * size * 4);
    }
    return base64Of(rows);
}

// Large byte arrays cross to the test as base64, far smaller than a JSON array of numbers.
function base64Of(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
}

// The surface with the viewer's lighting, drawn first and pushed back by the viewer's polygon
// offset; the wire after it in the viewer's grey, unlit, as on_display.cpp draws them.
function useViewerLook(scene) {
    scene.traverse((object) => {
        if (object.isMesh) {
            const map = object.material.map;
            map.colorSpace = THREE.NoColorSpace;
            map.needsUpdate = true;
            object.material = new THREE.ShaderMaterial({
                uniforms: { atlas: { value: map } },
                vertexShader,
                fragmentShader,
                polygonOffset: true,
                polygonOffsetFactor: 1,
                polygonOffsetUnits: 1,
            });
            object.renderOrder = 0;
        } else if (object.isLineSegments) {
            object.material = new THREE.LineBasicMaterial({ color: new THREE.Color(0.3, 0.3, 0.3) });
            object.renderOrder = 1;
        }
    });
}

window.drawViewerFrame = async (url) => {
    const gltf = await load(url);
    useViewerLook(gltf.scene);
    const scene = new THREE.Scene();
    scene.add(gltf.scene);
    renderer.render(scene, viewerCamera());
    return pixelsOfCanvas();
};

// The file as it is, with the material it carries under a plain white light from everywhere.
window.drawDefaultFront = async (url) => {
    const gltf = await load(url);
    const scene = new THREE.Scene();
    scene.add(gltf.scene);
    scene.add(new THREE.AmbientLight(0xffffff, Math.PI));
    renderer.render(scene, viewerCamera());
    return pixelsOfCanvas();
};

// A PNG's pixels as the browser decodes it, RGBA top row first.
window.picturePixels = async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const picture = document.createElement('canvas');
    picture.width = image.width;
    picture.height = image.height;
    const context = picture.getContext('2d');
    context.drawImage(image, 0, 0);
    return { width: image.width, height: image.height, pixels: base64Of(context.getImageData(0, 0, image.width, image.height).data) };
};

window.pageReady = true;
