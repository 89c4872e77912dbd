// @vitest-environment jsdom
import { Component, type ReactNode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { lazyComponent } from "./lazyComponent";

afterEach(cleanup);

class Boundary extends Component<{ children: ReactNode }, { error: string | null }> {
  state = { error: null as string | null };
  static getDerivedStateFromError(error: Error) {
    return { error: error.message };
  }
  render() {
    return this.state.error ? <p>failed: {this.state.error}</p> : this.props.children;
  }
}

describe("lazyComponent", () => {
  it("shows its stand-in, then the module's component with the props; a later mount draws it at once", async () => {
    let loads = 0;
    const Greeting = lazyComponent<{ name: string }>(async () => {
      loads += 1;
      return { default: ({ name }) => <p>hello {name}</p> };
    }, <p>loading</p>);
    render(<Greeting name="Ala" />);
    expect(screen.getByText("loading")).toBeTruthy();
    expect(await screen.findByText("hello Ala")).toBeTruthy();
    cleanup();
    render(<Greeting name="Ola" />);
    expect(screen.getByText("hello Ola")).toBeTruthy();
    expect(loads).toBe(1);
  });

  it("throws a failed load into the error boundary and asks again at the next mount", async () => {
    let fail = true;
    const Flaky = lazyComponent(async () => {
      if (fail) throw new Error("no chunk");
      return { default: () => <p>arrived</p> };
    });
    render(<Boundary><Flaky /></Boundary>);
    expect(await screen.findByText("failed: no chunk")).toBeTruthy();
    cleanup();
    fail = false;
    render(<Boundary><Flaky /></Boundary>);
    expect(await screen.findByText("arrived")).toBeTruthy();
  });
});
