// The part of a 2-D canvas that the art draws with and the factory that makes canvases: what every drawing
// surface of the office satisfies, the window's real canvases and the in-memory ones alike.

export interface ArtImageData {
  readonly width: number;
  readonly height: number;
  readonly data: Uint8ClampedArray;
}

/** The part of CanvasRenderingContext2D that the art draws with; a real 2-D context satisfies it. */
export interface ArtContext {
  fillStyle: unknown;
  fillRect(x: number, y: number, w: number, h: number): void;
  drawImage(
    image: unknown,
    sx: number,
    sy: number,
    sw: number,
    sh: number,
    dx: number,
    dy: number,
    dw: number,
    dh: number,
  ): void;
  createImageData(sw: number, sh: number): ArtImageData;
  putImageData(data: ArtImageData, dx: number, dy: number): void;
}

export interface ArtCanvas {
  width: number;
  height: number;
  getContext(kind: "2d"): ArtContext | null;
}

export type CanvasFactory = (w: number, h: number) => ArtCanvas;
